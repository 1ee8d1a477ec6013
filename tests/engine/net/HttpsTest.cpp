/*
 * Runs a local HTTPS server on its own thread and checks that the client refuses its certificate
 * by default, accepts it once an extra CA file is given, and still refuses it under another host
 * name. Requests go through Fetch, which turns the callback-based client into a blocking call.
 * Both clients talk to the same server, which stops after the last request.
 */
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using engine::net::HttpClient;
using engine::net::HttpClientSettings;
using engine::net::HttpRequest;
using engine::net::HttpResponse;

namespace {

const std::string kTls = VANTO_NET_TLS_DIR;

HttpResponse Fetch(HttpClient& client, const std::string& url) {
    HttpRequest r;
    r.url = url;
    HttpResponse out;
    bool done = false;
    const auto id = client.Send(r, [&](const HttpResponse& got) {
        out = got;
        done = true;
    });
    EXPECT_TRUE(client.RunUntilIdle(10s));
    // The callback writes to this frame's locals by reference, so a request still pending after 10
    // s is cancelled before they go out of scope; the caller then gets a default-constructed
    // response.
    if (!done) client.Cancel(id);
    return out;
}

}  // namespace

TEST(HttpClientTls, VerifiesThePeerAndTrustsTheExtraCaFile) {
    httplib::SSLServer server((kTls + "/server.pem").c_str(), (kTls + "/server.key").c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/hello",
               [](const httplib::Request&, httplib::Response& rs) { rs.set_content("hi", "text/plain"); });
    // Binding before the thread starts makes the port known for the URL.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
    const std::string url = "https://localhost:" + std::to_string(port) + "/hello";
    {
        HttpClient client;  // the system's CAs only: the self-hosted certificate is refused
        const HttpResponse refused = Fetch(client, url);
        EXPECT_FALSE(refused.Ok());
        EXPECT_EQ(refused.statusCode, 0);
        // A single digit fails this, so an error text quoting the port or a numeric code is
        // caught.
        EXPECT_TRUE(std::none_of(refused.error.begin(), refused.error.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) << refused.error;
    }
    {
        HttpClientSettings settings;
        settings.extraCaFile = kTls + "/ca.pem";
        HttpClient client(settings);
        const HttpResponse ok = Fetch(client, url);
        EXPECT_TRUE(ok.Ok()) << ok.error;
        EXPECT_EQ(ok.body, "hi");
        // The name is checked too: the certificate names localhost only, not the address.
        const HttpResponse wrongName = Fetch(client, "https://127.0.0.1:" + std::to_string(port) + "/hello");
        EXPECT_FALSE(wrongName.Ok());
        EXPECT_EQ(wrongName.statusCode, 0);
    }
    // listen_after_bind blocks until the server stops, so joining first would hang.
    server.stop();
    t.join();
}
