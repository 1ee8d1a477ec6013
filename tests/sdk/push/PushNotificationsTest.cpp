/*
 * Checks the desktop push service against a real settings store and a running Runtime, and the
 * scripted fake through the installed instance. On the desktop the prompt is remembered at once,
 * but its answer is delivered by a later Runtime step, so the tests look at the state before and
 * after Step. What must survive a restart lives in the settings store, which a second service
 * object opens again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "sdk/push/PushNotifications.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

// Wipes the directory for this name first, so a store begins empty whatever an earlier run left.
// The caller owns the result and hands out raw pointers to it, so it must be declared before the
// services that use it.
std::unique_ptr<engine::SettingsStore> FreshStore(const std::string& name) {
    const char* base = std::getenv("VANTO_TEST_TMP");
    const fs::path dir = fs::path(base ? base : "/tmp") / "sdk-push" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return engine::SettingsStore::Open(dir / "settings.db");
}

// Collects log lines for as long as it lives. The sink captures this, so the destructor has to
// remove it and the object must not be copied or moved.
struct LogTap {
    LogTap() {
        id = Log::AddSink([this](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogTap() { Log::RemoveSink(id); }
    bool Has(std::string_view text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    int id;
    std::vector<std::string> lines;
};

}  // namespace

TEST(DesktopPush, LogsWhatItIsToldAndRemembersThePrompt) {
    auto store = FreshStore("remembers");
    engine::Runtime rt;
    LogTap tap;
    std::string subscription;
    {
        sdk::DesktopPushNotifications push(store.get(), /*acceptPrompt=*/true);
        EXPECT_EQ(push.SubscriptionUserId(), "");  // not initialised yet
        push.Initialize("push-app-1");
        subscription = push.SubscriptionUserId();
        EXPECT_EQ(subscription.size(), 32u);
        EXPECT_TRUE(tap.Has("Push: initialised with app id push-app-1"));
        EXPECT_TRUE(tap.Has("Push: subscription user id " + subscription));

        EXPECT_FALSE(push.HasPrompted());
        std::vector<bool> answers;
        push.PromptForPermission([&](bool accepted) { answers.push_back(accepted); });
        EXPECT_TRUE(push.HasPrompted());  // prompted as soon as the prompt shows
        EXPECT_TRUE(answers.empty());     // the answer comes later
        rt.Step();
        EXPECT_EQ(answers, std::vector<bool>{true});
        EXPECT_TRUE(tap.Has("Push: permission prompt shown"));
        EXPECT_TRUE(tap.Has("Push: permission accepted"));

        push.SetExternalUserId("4711");
        EXPECT_EQ(push.externalUserId(), "4711");
        EXPECT_TRUE(tap.Has("Push: external user id 4711"));
    }
    // A later run: the prompt and the subscription are remembered.
    sdk::DesktopPushNotifications again(store.get(), false);
    // True even before Initialize, since the answer comes from the store and not from this object.
    EXPECT_TRUE(again.HasPrompted());
    again.Initialize("push-app-1");
    EXPECT_EQ(again.SubscriptionUserId(), subscription);

    // A declined prompt, and a prompt whose SDK object is gone before the answer.
    bool declined = true;
    again.PromptForPermission([&](bool accepted) { declined = !accepted; });
    {
        // This object is destroyed with its answer still outstanding, so the Step below must
        // deliver the answer of `again` and drop this one.
        sdk::DesktopPushNotifications gone(store.get(), true);
        gone.PromptForPermission([](bool) { ADD_FAILURE() << "answered after destruction"; });
    }
    rt.Step();
    EXPECT_TRUE(declined);
    EXPECT_TRUE(tap.Has("Push: permission declined"));

    // Each installation has its own subscription.
    auto other = FreshStore("other");
    sdk::DesktopPushNotifications elsewhere(other.get(), true);
    elsewhere.Initialize("push-app-1");
    EXPECT_NE(elsewhere.SubscriptionUserId(), subscription);
    EXPECT_FALSE(elsewhere.HasPrompted());
}

TEST(DesktopPush, ScriptedFakeSwapsInThroughTheSameInterface) {
    auto fake = std::make_shared<sdk::ScriptedPushNotifications>();
    fake->subscriptionUserId = "sub-1";
    sdk::PushNotifications::Install(fake);
    // The reference belongs to the instance installed at this moment, so it is taken after Install
    // and not used once the fake is replaced.
    sdk::PushNotifications& push = sdk::PushNotifications::Current();
    push.Initialize("app");
    EXPECT_FALSE(push.HasPrompted());
    bool answer = false;
    push.PromptForPermission([&](bool accepted) { answer = accepted; });
    // The fake answers when told to, so no Runtime is needed here.
    fake->AnswerPrompts(true);
    push.SetExternalUserId("9");
    EXPECT_TRUE(answer);
    EXPECT_EQ(fake->appIds, std::vector<std::string>{"app"});
    EXPECT_EQ(fake->externalUserIds, std::vector<std::string>{"9"});
    EXPECT_EQ(push.SubscriptionUserId(), "sub-1");
    // Restores the desktop service for the tests that run after this one.
    sdk::PushNotifications::Install(nullptr);
    EXPECT_NE(dynamic_cast<sdk::DesktopPushNotifications*>(&sdk::PushNotifications::Current()), nullptr);
}
