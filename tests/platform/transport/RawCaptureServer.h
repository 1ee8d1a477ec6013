/*
 * Serves a single HTTP exchange with plain socket calls on a worker thread. The constructor binds
 * a loopback port, listens and starts Serve, so BaseUrl can be used at once; Serve reads the
 * request, fills the captured fields and sends the fixed reply. Those fields have no lock, so a
 * test reads them after its client has been answered. The destructor closes the listening socket
 * and joins the worker.
 */
#pragma once
// A one-request HTTP server on a plain socket that keeps the request exactly as it arrived
// (headers, and the body after undoing chunked transfer), for checking multipart uploads byte
// for byte without a multipart parser in between.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

namespace platformtest {

class RawCaptureServer {
  public:
    RawCaptureServer(int status, std::string replyBody) : status_(status), reply_(std::move(replyBody)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        // The port was left at zero, so bind picked a free one; getsockname reads it back.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawCaptureServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Valid once the reply has been sent (the client has its answer).
    const std::string& head() const { return head_; }
    const std::string& body() const { return body_; }
    bool chunked() const { return chunked_; }

  private:
    void Serve() {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string in;
        char buf[65536];
        auto more = [&] {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return false;
            in.append(buf, static_cast<size_t>(n));
            return true;
        };
        size_t end;
        while ((end = in.find("\r\n\r\n")) == std::string::npos)
            if (!more()) return Close(c);
        // Cutting at end + 2 keeps the last header's CRLF, so a search for a header with its line
        // end also finds the last one.
        head_ = in.substr(0, end + 2);
        std::string rest = in.substr(end + 4);
        in = rest;
        std::string lower = head_;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        chunked_ = lower.find("transfer-encoding: chunked") != std::string::npos;
        if (chunked_) {
            size_t pos = 0;
            // Take 5 CRLF hello CRLF 0 CRLF CRLF: eol is 1, so 1 + 2 + 5 + 2 = 10 bytes are
            // awaited, hello is kept and pos becomes 10. The zero chunk then ends the loop once
            // its own CRLF is in.
            for (;;) {
                size_t eol;
                while ((eol = in.find("\r\n", pos)) == std::string::npos)
                    if (!more()) return Close(c);
                const size_t size = std::stoul(in.substr(pos, eol - pos), nullptr, 16);
                while (in.size() < eol + 2 + size + 2)
                    if (!more()) return Close(c);
                if (size == 0) break;
                body_ += in.substr(eol + 2, size);
                pos = eol + 2 + size + 2;
            }
        } else if (auto at = lower.find("content-length: "); at != std::string::npos) {
            // The searched name with its colon and space is 16 characters long.
            const size_t size = std::stoul(lower.substr(at + 16));
            while (in.size() < size)
                if (!more()) return Close(c);
            body_ = in.substr(0, size);
        }
        const std::string out =
            "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Type: application/json\r\n" +
            "Content-Length: " + std::to_string(reply_.size()) + "\r\nConnection: close\r\n\r\n" + reply_;
        ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
        Close(c);
    }
    void Close(int c) { ::close(c); }

    int status_;
    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string head_, body_;
    bool chunked_ = false;
};

}  // namespace platformtest
