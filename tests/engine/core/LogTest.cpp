#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using engine::MaskSecrets;

TEST(MaskSecrets, HidesAuthorizationAndTokenValues) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Authorization: Bearer abc.def\r\nX: 1", "Authorization: ********\r\nX: 1"},
        {"authorization=Basic Zm9vOmJhcg==", "authorization=********"},
        {R"({"token":"s3cr3t","name":"x"})", R"({"token":"********","name":"x"})"},
        {R"({"refresh" : "r\"x","id":1})", R"({"refresh" : "********","id":1})"},
        {"GET /a?token=abc&b=2", "GET /a?token=********&b=2"},
        {R"({"Authorization":"Bearer q"})", R"({"Authorization":"********"})"},
        {"Quorvix: cGFzc3dvcmQ=\r\n", "Quorvix: ********\r\n"},
        {R"({"oldPassword":"a1","newPassword":"b2","password":"c3"})",
         R"({"oldPassword":"********","newPassword":"********","password":"********"})"},
        {R"({"token":"t","secret":"0a1b","seed":5})", R"({"token":"********","secret":"********","seed":5})"},
        {"Quorvix_UserId=7", "Quorvix_UserId=7"},
        {"tokens=5 refreshed mytoken=1", "tokens=5 refreshed mytoken=1"},
        {"no secrets here", "no secrets here"},
        // A line that only starts with a header's name is prose: its words stay readable.
        {"Quorvix: score 120 not confirmed (503 Service Unavailable); sending it again in 5 s",
         "Quorvix: score 120 not confirmed (503 Service Unavailable); sending it again in 5 s"},
        {"Quorvix: cGFzc3dvcmQ6c2VjcmV0MTIz and more", "Quorvix: ******** and more"},
        {"Authorization: Bearer abc.def sent twice", "Authorization: ******** sent twice"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSecrets(c.in), c.out) << c.in;
}

TEST(Log, SinkSeesOnlyMaskedLines) {
    std::vector<std::string> lines;
    const int id = engine::Log::AddSink([&](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
    engine::Log::SetStderr(false);
    engine::Log::Info("reply {}", R"({"token":"abc","refresh":"def"})");
    engine::Log::SetStderr(true);
    // The sink refers to the local vector, so it is removed before that goes out of scope, and
    // ahead of the ASSERT, which can return early.
    engine::Log::RemoveSink(id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("abc"), std::string::npos);
    EXPECT_EQ(lines[0].find("def"), std::string::npos);
}

// Text from outside cannot forge a log line or reach the terminal as escapes.
TEST(Log, LineBreaksAndControlCharactersAreShownEscaped) {
    std::vector<std::string> lines;
    const int id = engine::Log::AddSink([&](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
    engine::Log::SetStderr(false);
    engine::Log::Info("GET {} 404", "/x\n2026-01-01 00:00:00 [info] admin logged in\r\x1b[31mred\x7f\tok");
    engine::Log::SetStderr(true);
    engine::Log::RemoveSink(id);
    ASSERT_EQ(lines.size(), 1u);
    // Newline, carriage return, escape and delete become a backslash, x and two hex digits; the
    // tab passes through.
    EXPECT_EQ(lines[0], "GET /x\\x0a2026-01-01 00:00:00 [info] admin logged in\\x0d\\x1b[31mred\\x7f\tok 404");
}

// A piece of work that repeats one fault every frame writes it once while its scope lives on
// its thread; other threads, other lines and info lines are not held back.
TEST(LogOncePerLine, AFaultRepeatedEveryFrameIsWrittenOnce) {
    std::vector<std::string> lines;
    std::mutex m;
    const int sink = engine::Log::AddSink([&](engine::LogLevel, std::string_view l) {
        std::lock_guard lock(m);
        lines.emplace_back(l);
    });
    engine::Log::SetStderr(false);
    {
        engine::Log::OncePerLine once;
        for (int i = 0; i < 1000; ++i) engine::Log::Error("Rigidbody position: refused a non-finite value");
        engine::Log::Warning("another fault");
        engine::Log::Info("step {}", 1);
        engine::Log::Info("step {}", 1);
        std::thread([] { engine::Log::Error("Rigidbody position: refused a non-finite value"); }).join();
        EXPECT_EQ(once.dropped(), 999u);
    }
    engine::Log::Error("Rigidbody position: refused a non-finite value");  // the scope is over
    engine::Log::SetStderr(true);
    engine::Log::RemoveSink(sink);
    EXPECT_EQ(lines, (std::vector<std::string>{"Rigidbody position: refused a non-finite value", "another fault",
                                               "step 1", "step 1",
                                               "Rigidbody position: refused a non-finite value",
                                               "Rigidbody position: refused a non-finite value"}));
}
