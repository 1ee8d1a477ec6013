/*
 * Checks the desktop attribution service through the log lines it writes, and the scripted one
 * through the vectors it fills. The first test calls its own object directly. The second goes
 * through the installed instance, which outlives the test and therefore has to be put back at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "sdk/attribution/Attribution.h"

using engine::Log;

TEST(DesktopAttribution, LogsTheConnectionWithoutTheKeyAndEveryEvent) {
    std::vector<std::string> lines;
    // The sink writes into a local vector by reference, so it is removed before the first ASSERT,
    // which could leave the test early.
    const int sink = Log::AddSink([&](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    sdk::DesktopAttribution attribution;
    attribution.SendEvent("early");
    attribution.Connect("attr-secret-key-123");
    attribution.SendEvent("open app");
    attribution.SendEvent("play tournament", "42");
    attribution.SendEvent("VideoAdForDoubleScore");
    Log::RemoveSink(sink);

    // Five calls make six lines: the event sent before Connect accounts for two of them, which
    // puts the connection at index 2.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find("Attribution: event \"early\" sent before connecting"), std::string::npos);
    EXPECT_NE(lines[2].find("Attribution: connected (key of 19 characters)"), std::string::npos);
    EXPECT_NE(lines[3].find("Attribution: event \"open app\""), std::string::npos);
    EXPECT_NE(lines[4].find("Attribution: event \"play tournament\" value \"42\""), std::string::npos);
    EXPECT_NE(lines[5].find("Attribution: event \"VideoAdForDoubleScore\""), std::string::npos);
    for (const auto& l : lines) EXPECT_EQ(l.find("attr-secret-key-123"), std::string::npos) << l;
}

TEST(DesktopAttribution, ScriptedFakeRecordsThroughTheSameInterface) {
    auto fake = std::make_shared<sdk::ScriptedAttribution>();
    sdk::Attribution::Install(fake);
    sdk::Attribution::Current().Connect("k");
    sdk::Attribution::Current().SendEvent("play tournament", "7");
    sdk::Attribution::Current().SendEvent("open app");
    EXPECT_EQ(fake->keys, std::vector<std::string>{"k"});
    EXPECT_EQ(fake->events, (std::vector<sdk::ScriptedAttribution::Event>{{"play tournament", "7"},
                                                                          {"open app", std::nullopt}}));
    // Installing null brings the desktop service back; without it, later tests in this process
    // would still reach the fake.
    sdk::Attribution::Install(nullptr);
    EXPECT_NE(dynamic_cast<sdk::DesktopAttribution*>(&sdk::Attribution::Current()), nullptr);
}
