#pragma once
// The push-notification SDK as the platform client uses it: initialise with the application
// id, ask the user for permission (once asked, it remembers), tag the subscription with the
// player's user id, and report the subscription's user id.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SettingsStore;
}

namespace sdk {

class PushNotifications {
  public:
    virtual ~PushNotifications() = default;
    virtual void Initialize(std::string_view appId) = 0;
    // Whether the user has ever been asked for notification permission on this installation.
    virtual bool HasPrompted() const = 0;
    // Shows the permission prompt; `answer` (may be empty) gets the answer later on the main thread.
    virtual void PromptForPermission(std::function<void(bool accepted)> answer = {}) = 0;
    virtual void SetExternalUserId(std::string_view userId) = 0;
    // The subscription's user id; "" before initialising or while the SDK has none.
    virtual std::string SubscriptionUserId() const = 0;

    // The desktop stand-in unless another was installed (tests install scripted fakes).
    static PushNotifications& Current();
    static void Install(std::shared_ptr<PushNotifications> push);  // nullptr: back to the default
};

// Desktop stand-in: logs what it is told, answers the prompt as configured (accepted unless
// VANTO_PUSH_PROMPT=deny) and keeps the prompted flag and a random subscription id in the
// settings store, as the phone SDK keeps them across runs.
class DesktopPushNotifications : public PushNotifications {
  public:
    // `store` null: engine::Prefs::Settings().
    explicit DesktopPushNotifications(engine::SettingsStore* store = nullptr,
                                      bool acceptPrompt = AcceptFromEnvironment());
    ~DesktopPushNotifications() override;
    DesktopPushNotifications(const DesktopPushNotifications&) = delete;
    DesktopPushNotifications& operator=(const DesktopPushNotifications&) = delete;

    void Initialize(std::string_view appId) override;
    bool HasPrompted() const override;
    void PromptForPermission(std::function<void(bool accepted)> answer = {}) override;
    void SetExternalUserId(std::string_view userId) override;
    std::string SubscriptionUserId() const override;

    const std::string& externalUserId() const { return externalUserId_; }
    static bool AcceptFromEnvironment();

    static constexpr std::string_view kPromptedKey = "Push_Prompted";
    static constexpr std::string_view kAcceptedKey = "Push_Accepted";
    static constexpr std::string_view kSubscriptionKey = "Push_SubscriptionId";

  private:
    engine::SettingsStore& Store() const;
    engine::SettingsStore* store_;
    bool acceptPrompt_;
    bool initialized_ = false;
    std::string externalUserId_;
    std::shared_ptr<DesktopPushNotifications*> self_;
};

// A scripted stand-in for tests: every call is recorded, the prompt is answered on demand.
class ScriptedPushNotifications : public PushNotifications {
  public:
    void Initialize(std::string_view appId) override { appIds.emplace_back(appId); }
    bool HasPrompted() const override { return prompted; }
    void PromptForPermission(std::function<void(bool accepted)> answer = {}) override {
        ++prompts;
        prompted = true;
        if (answer) pendingAnswers.push_back(std::move(answer));
    }
    void SetExternalUserId(std::string_view userId) override { externalUserIds.emplace_back(userId); }
    std::string SubscriptionUserId() const override { return subscriptionUserId; }
    // Delivers `accepted` to every prompt still waiting.
    void AnswerPrompts(bool accepted) {
        auto answers = std::move(pendingAnswers);
        pendingAnswers.clear();
        for (auto& a : answers) a(accepted);
    }

    std::vector<std::string> appIds, externalUserIds;
    std::vector<std::function<void(bool)>> pendingAnswers;
    bool prompted = false;
    int prompts = 0;
    std::string subscriptionUserId;
};

}  // namespace sdk
