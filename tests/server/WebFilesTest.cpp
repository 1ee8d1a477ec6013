// The web bundle served next to the API: types, precompressed copies, revalidation, and every way
// of naming a file outside the folder, sent byte for byte over a plain socket.
#include "tests/server/ServerFixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

namespace server::test {
namespace {

namespace fs = std::filesystem;

// One parsed reply. Status 0 means that no complete header block was found. Headers are a multimap
// since a name may occur more than once, and lookups must use lower-case names.
struct Raw {
    int status = 0;
    std::multimap<std::string, std::string> headers;  // names lowercased
    std::string body;
    bool Has(const std::string& k) const { return headers.count(k) > 0; }
    // Gives the first value under the name, or an empty string when there is none; Has tells a
    // missing header from an empty one.
    std::string Header(const std::string& k) const {
        auto it = headers.find(k);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Sends `bytes` on a fresh connection and reads until the server closes it.
std::string Exchange(int port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    // If connecting fails or not all bytes are sent, the result stays empty and ParseReply turns
    // it into status 0. MSG_NOSIGNAL makes a connection closed by the server an error return
    // instead of a signal that would end the test process.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        // Limits each wait for data to five seconds, so a connection the server keeps open ends
        // the read instead of hanging the test.
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[8192];
        // Both a close (0) and an error or timeout (-1) end the loop, and what has arrived by then
        // is returned.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return got;
}

// One reply from the front of `text` (consumed); its body by Content-Length, or none for a HEAD
// or a 304.
Raw ParseReply(std::string& text, bool head = false) {
    Raw r;
    const std::size_t end = text.find("\r\n\r\n");
    // Returns before anything is removed, so the caller can still print the text that could not be
    // parsed.
    if (text.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
    r.status = std::atoi(text.c_str() + 9);
    std::size_t at = text.find("\r\n") + 2;
    // The last header's line end is the start of the blank line at `end`, so stepping over it puts
    // `at` beyond `end` and stops the loop.
    while (at < end) {
        const std::size_t eol = text.find("\r\n", at), colon = text.find(':', at);
        std::string name = text.substr(at, colon - at);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Skips the colon and exactly one space, so the parser relies on headers being written as
        // "Name: value".
        r.headers.emplace(name, text.substr(colon + 2, eol - colon - 2));
        at = eol + 2;
    }
    std::size_t length = 0;
    // A reply to HEAD states the length the GET would have, but no such bytes follow. Taking the
    // length at its word would swallow the start of the next reply.
    if (!head && r.status != 304 && r.Has("content-length")) length = std::stoul(r.Header("content-length"));
    r.body = text.substr(end + 4, length);
    // Erases by the size actually taken, which is smaller than the stated length if the body was
    // cut short. The next reply on the connection is then at the front; bytes not covered by a
    // length stay in `text`.
    text.erase(0, end + 4 + r.body.size());
    return r;
}

// Puts the target on the request line untouched, so dots, backslashes and percent escapes reach
// the server as written. Each extra header must bring its own CRLF. Exchange reads until the
// connection closes, so the last request on it should keep `close` set.
std::string Request(const std::string& method, const std::string& target, const std::string& headers = "",
                    bool close = true) {
    return method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n" + headers +
           (close ? "Connection: close\r\n" : "") + "\r\n";
}

void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so a following Age
    // is not undone by a late write.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets a file's modification time `secondsAgo` before now.
void Age(const fs::path& p, int secondsAgo) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// The explicit length of 8 is needed because the bytes begin with a NUL, at which an ordinary C
// string would end. With the filler the file has 3008 bytes.
const std::string kWasm = std::string("\0asm\1\0\0\0", 8) + std::string(3000, '\x7f');

// Serves a bundle folder whose parent also holds files marked SECRET. Links inside the bundle lead
// both out to those files and back to a file within it, so a test can tell a refused escape from a
// link that may be followed.
class WebFilesTest : public ServerTest {
  protected:
    void ModifyOptions(ServerOptions& o) override {
        base = o.dbPath + "-web";
        // Clears what an earlier run left behind; creating the symlinks below would throw if they
        // already existed.
        fs::remove_all(base);
        root = base / "bundle";
        Write(root / "index.html", "<!doctype html><title>Vanto</title>");
        Write(root / "vanto.js", "console.log('vanto');");
        Write(root / "vanto.js.gz", "STALE");  // older than vanto.js: left from an earlier build
        Age(root / "vanto.js.gz", 100);
        Write(root / "vanto.wasm", kWasm);
        // Makes the original clearly older than the two packed copies written next, so they count
        // as current even if file times are coarse.
        Age(root / "vanto.wasm", 10);
        Write(root / "vanto.wasm.gz", "GZIPPED");
        Write(root / "vanto.wasm.br", "BROTLI");
        Write(root / "vanto.data", std::string(100, '\0'));
        // The hash-like part of this name is what the caching test relies on to get a long-lived
        // reply.
        Write(root / "app.3f9a1c0d.js", "//");
        Write(root / "sub" / "a.txt", "inner");
        Write(root / ".hidden", "dot");
        Write(root / "view_profile", "a file named like an API route");
        Write(base / "secret.txt", "SECRET");
        Write(base / "outside" / "x.txt", "SECRET");
        fs::create_symlink(base / "secret.txt", root / "out.txt");
        fs::create_directory_symlink(base / "outside", root / "outdir");
        fs::create_symlink(root / "index.html", root / "in.html");
        o.webDir = root.string();
    }
    // Opens a new connection per request and tells the parser about HEAD, whose stated length must
    // not be read as a body.
    Raw Fetch(const std::string& method, const std::string& target, const std::string& headers = "") {
        std::string text = Exchange(srv->Port(), Request(method, target, headers));
        return ParseReply(text, method == "HEAD");
    }
    fs::path base, root;
};

TEST_F(WebFilesTest, AnswersEachPathWithItsFileTypeAndEncodingOrRefusesIt) {
    const std::string gz = "Accept-Encoding: gzip\r\n";
    // With both copies current, br is preferred to gzip, also for "*", but q=0 rules it out and
    // leaves gzip. The stale vanto.js.gz is passed over even when gzip is accepted. Doubled
    // slashes are tolerated, while "." and ".." segments, encoded or not, give 404. POST gets 405
    // only where a file exists.
    const struct {
        const char* method;
        std::string target, headers;
        int status;
        std::string type, body;  // type: Content-Type; body empty: not checked
        std::string encoding;    // Content-Encoding, "" for none
    } cases[] = {
        {"GET", "/", "", 200, "text/html; charset=utf-8", "<!doctype html><title>Vanto</title>", ""},
        {"GET", "/?flow=first-start&seed=7", "", 200, "text/html; charset=utf-8", "<!doctype html><title>Vanto</title>", ""},
        {"GET", "/index.html", "", 200, "text/html; charset=utf-8", "<!doctype html><title>Vanto</title>", ""},
        {"GET", "/in.html", "", 200, "text/html; charset=utf-8", "<!doctype html><title>Vanto</title>", ""},
        {"GET", "/vanto.wasm", "", 200, "application/wasm", kWasm, ""},
        {"GET", "/vanto.wasm", gz, 200, "application/wasm", "GZIPPED", "gzip"},
        {"GET", "/vanto.wasm", "Accept-Encoding: gzip, deflate, br\r\n", 200, "application/wasm", "BROTLI", "br"},
        {"GET", "/vanto.wasm", "Accept-Encoding: br;q=0, gzip;q=0.5\r\n", 200, "application/wasm", "GZIPPED", "gzip"},
        {"GET", "/vanto.wasm", "Accept-Encoding: identity\r\n", 200, "application/wasm", kWasm, ""},
        {"GET", "/vanto.wasm", "Accept-Encoding: *\r\n", 200, "application/wasm", "BROTLI", "br"},
        {"GET", "/vanto.wasm.gz", "", 200, "application/gzip", "GZIPPED", ""},
        {"GET", "/vanto.js", gz, 200, "text/javascript; charset=utf-8", "console.log('vanto');", ""},
        {"GET", "/vanto.data", "", 200, "application/octet-stream", std::string(100, '\0'), ""},
        {"GET", "/sub/a.txt", "", 200, "text/plain; charset=utf-8", "inner", ""},
        {"GET", "//sub//a.txt", "", 200, "text/plain; charset=utf-8", "inner", ""},
        // Folders are never listed.
        {"GET", "/sub", "", 404, "", "", ""},
        {"GET", "/sub/", "", 404, "", "", ""},
        {"GET", "/missing.js", "", 404, "", "", ""},
        // Nothing outside the folder, however it is spelled.
        {"GET", "/../secret.txt", "", 404, "", "", ""},
        {"GET", "/sub/../../secret.txt", "", 404, "", "", ""},
        {"GET", "/%2e%2e/secret.txt", "", 404, "", "", ""},
        {"GET", "/sub/%2E%2E/%2e%2e/secret.txt", "", 404, "", "", ""},
        {"GET", "/sub/..%2f..%2fsecret.txt", "", 404, "", "", ""},
        {"GET", "/..%5csecret.txt", "", 404, "", "", ""},
        {"GET", "/sub\\..\\..\\secret.txt", "", 404, "", "", ""},
        {"GET", "/index.html%00.png", "", 404, "", "", ""},
        {"GET", "/.hidden", "", 404, "", "", ""},
        {"GET", "/./index.html", "", 404, "", "", ""},
        {"GET", "/out.txt", "", 404, "", "", ""},
        {"GET", "/outdir/x.txt", "", 404, "", "", ""},
        {"GET", "/" + (base / "secret.txt").string(), "", 404, "", "", ""},
        // Read-only, and the API's routes come first.
        {"POST", "/index.html", "Content-Length: 0\r\n", 405, "", "", ""},
        {"PUT", "/index.html", "Content-Length: 0\r\n", 404, "", "", ""},
        {"DELETE", "/index.html", "", 404, "", "", ""},
        {"POST", "/nothing-here", "Content-Length: 0\r\n", 404, "application/json", "", ""},
        {"GET", "/view_profile", "", 401, "application/json", "", ""},
        {"GET", "/TermsAndConditions", "", 200, "application/json", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target + " " + c.headers);
        const Raw r = Fetch(c.method, c.target, c.headers);
        EXPECT_EQ(r.status, c.status);
        // Compares only the beginning, so a case may give the bare type without its parameters.
        if (!c.type.empty()) { EXPECT_EQ(r.Header("content-type").rfind(c.type, 0), 0u) << r.Header("content-type"); }
        if (!c.body.empty()) { EXPECT_EQ(r.body, c.body); }
        EXPECT_EQ(r.Header("content-encoding"), c.encoding);
        // Applies to refusals as well: a 404 must not carry the outside file's content either.
        EXPECT_EQ(r.body.find("SECRET"), std::string::npos);
        if (c.status == 405) { EXPECT_EQ(r.Header("allow"), "GET, HEAD"); }
        // The remaining checks are for served files; errors and API replies do not have to carry
        // these headers.
        if (c.status != 200 || c.type == "application/json") continue;
        // Every file: the policy that lets the page run its wasm and nothing else, and a validator.
        const std::string csp = r.Header("content-security-policy");
        EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << csp;
        // The closing semicolon is part of the search text, so a further source added to this
        // directive would fail the test.
        EXPECT_NE(csp.find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos) << csp;
        EXPECT_NE(csp.find("connect-src 'self';"), std::string::npos) << csp;
        EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos) << csp;
        EXPECT_EQ(r.Header("x-content-type-options"), "nosniff");
        EXPECT_FALSE(r.Header("etag").empty());
        EXPECT_FALSE(r.Header("last-modified").empty());
        // The wasm file must send Vary even when it goes out unpacked, because another
        // Accept-Encoding would get different bytes. vanto.js does not, as its only copy is stale
        // and not used.
        EXPECT_EQ(r.Has("vary"), c.target == "/vanto.wasm") << "only a file with a precompressed copy varies";
    }
}

TEST_F(WebFilesTest, CachesThePageNeverAndOtherFilesByValidatorOrVersionedName) {
    // "no-cache" lets a browser keep the file but makes it ask again before each use, so a new
    // build is noticed under the same name.
    EXPECT_EQ(Fetch("GET", "/").Header("cache-control"), "no-cache");
    EXPECT_EQ(Fetch("GET", "/vanto.wasm").Header("cache-control"), "no-cache");
    // A name with a hash changes along with the content, so it can be kept for a year without
    // asking: 365 * 86400 = 31536000 seconds.
    EXPECT_EQ(Fetch("GET", "/app.3f9a1c0d.js").Header("cache-control"), "public, max-age=31536000, immutable");

    // A HEAD has the GET's headers and length, and no body.
    const Raw get = Fetch("GET", "/vanto.wasm");
    const Raw head = Fetch("HEAD", "/vanto.wasm");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("content-length"), std::to_string(kWasm.size()));
    EXPECT_EQ(head.Header("etag"), get.Header("etag"));
    EXPECT_TRUE(head.body.empty());

    // Each encoding is its own representation, with its own validator.
    const Raw packed = Fetch("GET", "/vanto.wasm", "Accept-Encoding: gzip\r\n");
    // With a shared tag, a client holding the gzip bytes could get a 304 for the plain file and go
    // on using the wrong representation.
    EXPECT_NE(packed.Header("etag"), get.Header("etag"));

    // A matching tag gives 304 even in a list or in weak form. When a tag is sent, the date is not
    // consulted: the file's own date would give 304, but the foreign tag makes it 200. A date that
    // cannot be parsed is ignored, so the full file is sent.
    const struct {
        std::string name, headers;
        int status;
    } cases[] = {
        {"same tag", "If-None-Match: " + get.Header("etag") + "\r\n", 304},
        {"tag in a list, weak form", "If-None-Match: \"x\", W/" + get.Header("etag") + "\r\n", 304},
        {"the other encoding's tag", "If-None-Match: " + packed.Header("etag") + "\r\n", 200},
        {"other tag", "If-None-Match: \"0-0\"\r\n", 200},
        {"tag wins over date", "If-None-Match: \"0-0\"\r\nIf-Modified-Since: " + get.Header("last-modified") + "\r\n", 200},
        {"same date", "If-Modified-Since: " + get.Header("last-modified") + "\r\n", 304},
        {"older date", "If-Modified-Since: Sat, 01 Jan 2000 00:00:00 GMT\r\n", 200},
        {"unreadable date", "If-Modified-Since: yesterday\r\n", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Raw r = Fetch("GET", "/vanto.wasm", c.headers);
        EXPECT_EQ(r.status, c.status);
        // These requests accept no encoding, so the plain file's tag is expected on the 304 as
        // well as on the 200.
        EXPECT_EQ(r.Header("etag"), get.Header("etag"));
        if (c.status == 304) {
            EXPECT_FALSE(r.Has("content-length"));
            EXPECT_EQ(r.Header("cache-control"), "no-cache");
        } else {
            EXPECT_EQ(r.body, kWasm);
        }
    }

    // A 304 has no body and no length, and the connection stays in step: the next request on it
    // gets its own reply.
    std::string text = Exchange(srv->Port(), Request("GET", "/vanto.wasm", "If-None-Match: " + get.Header("etag") + "\r\n", false) +
                                                 Request("GET", "/sub/a.txt"));
    // Both requests went out in one send, and the first leaves out Connection: close so that the
    // server goes on to the second. Stray body bytes after the 304 would stand before the next
    // status line, and the second parse would then give status 0.
    EXPECT_EQ(ParseReply(text).status, 304);
    const Raw next = ParseReply(text);
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body, "inner");
    EXPECT_TRUE(text.empty()) << text;
}

// Builds its own server instead of using the fixture, because here the start has to fail. The
// folder's name comes from the unique database path, so nothing should exist there, and Start must
// report that by returning false.
TEST(WebFilesStart, AFolderThatIsNotThereStopsTheStart) {
    ServerOptions o;
    o.dbPath = UniqueTempPath("webfiles.db");
    o.configJson = TestConfig();
    o.synchronousFull = false;
    o.passwordOpsLimit = 1;
    o.passwordMemLimit = 8192;
    o.webDir = o.dbPath + "-no-such-folder";
    GameApiServer srv(o);
    EXPECT_FALSE(srv.Start());
}

}  // namespace
}  // namespace server::test
