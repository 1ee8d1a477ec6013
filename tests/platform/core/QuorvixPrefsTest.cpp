/*
 * Checks the typed preference accessors against the two stores beneath them: plain settings, and a
 * protected store for the session tokens. Values go in through the setters and are then read back
 * through the getters or straight from the stores, which pins down key names and stored types as
 * well. Clearing is checked twice, once by its effect on real stores and once by the order of
 * deletions on recording ones. The last test turns to DeviceInfo, which reads from a replaceable
 * source.
 */
#include "platform/core/QuorvixPrefs.h"

#include "platform/core/DeviceInfo.h"
#include "tests/platform/PlatformTestStores.h"

#include <map>
#include <vector>

using platform::DeviceInfo;
using platform::QuorvixPrefs;
using K = platform::QuorvixPrefs::Keys;

namespace {

class QuorvixPrefsTest : public platformtest::StoresFixture {};

// Gives each preference a value different from its default, so that a later clear shows. Status 13
// also counts as registered, so that flag changes as well.
void FillEverything() {
    QuorvixPrefs::SetUserId(42);
    QuorvixPrefs::SetAccessToken("access-1");
    QuorvixPrefs::SetRefreshToken("refresh-1");
    QuorvixPrefs::SetEmail("a@b.cd");
    QuorvixPrefs::SetFacebookID("fb1");
    QuorvixPrefs::SetUsername("Ann");
    QuorvixPrefs::SetPhoneNumber("0123456789");
    QuorvixPrefs::SetProfilePicUrl("http://pic");
    QuorvixPrefs::SetProfilePic("iVBORw0=");
    QuorvixPrefs::SetUserStatus(13);
    QuorvixPrefs::SetSMSAvailable(true);
    QuorvixPrefs::SetCurrentTokenBalance(12.5f);
    QuorvixPrefs::SetIsPhoneVerified(true);
    QuorvixPrefs::SetHasShownSignUpWindow(true);
}

// The parameters are the three values ClearPrefs leaves alone. On a fresh install they are 0,
// false and false, and after filling and clearing they are 42, true and true.
void ExpectAllAtDefaultsExceptKept(int userId, bool sms, bool phoneVerified) {
    EXPECT_EQ(QuorvixPrefs::UserId(), userId);
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "");
    EXPECT_EQ(QuorvixPrefs::RefreshToken(), "");
    EXPECT_EQ(QuorvixPrefs::Email(), "");
    EXPECT_EQ(QuorvixPrefs::FacebookID(), "");
    EXPECT_EQ(QuorvixPrefs::Username(), "");
    EXPECT_EQ(QuorvixPrefs::PhoneNumber(), "");
    EXPECT_EQ(QuorvixPrefs::ProfilePicUrl(), "");
    EXPECT_EQ(QuorvixPrefs::ProfilePic(), "");
    EXPECT_EQ(QuorvixPrefs::UserStatus(), 0);
    EXPECT_EQ(QuorvixPrefs::SMSAvailable(), sms);
    EXPECT_EQ(QuorvixPrefs::CurrentTokenBalance(), 0.0f);
    EXPECT_EQ(QuorvixPrefs::IsPhoneVerified(), phoneVerified);
    EXPECT_FALSE(QuorvixPrefs::HasShownSignUpWindow());
    EXPECT_FALSE(QuorvixPrefs::IsRegisteredQuorvixUser());
}

}  // namespace

TEST_F(QuorvixPrefsTest, FreshInstallReadsDefaults) {
    ExpectAllAtDefaultsExceptKept(0, false, false);
}

TEST_F(QuorvixPrefsTest, ValuesRoundTripUnderTheirKeysAndSurviveReopening) {
    FillEverything();
    // Opens the same files again while the earlier stores are still installed, so the values must
    // already be in the files by then and cannot come from memory.
    engine::Prefs::Install(engine::SettingsStore::Open(dir_ / "settings.db"),
                           engine::ProtectedStore::Open(dir_ / "secure"));
    EXPECT_EQ(QuorvixPrefs::UserId(), 42);
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "access-1");
    EXPECT_EQ(QuorvixPrefs::RefreshToken(), "refresh-1");
    EXPECT_EQ(QuorvixPrefs::Username(), "Ann");
    EXPECT_EQ(QuorvixPrefs::CurrentTokenBalance(), 12.5f);
    EXPECT_TRUE(QuorvixPrefs::HasShownSignUpWindow());
    auto& s = engine::Prefs::Settings();
    EXPECT_EQ(s.GetString("Quorvix_ProfilePicUrl"), "http://pic");
    // The stored name ends in Screen although the accessor says Window. Changing it to match would
    // lose the value on existing installations.
    EXPECT_EQ(s.GetInt("Quorvix_HasShownSignUpScreen"), 1);
    EXPECT_EQ(s.TypeOf("Quorvix_CurrentTokenBalance"), engine::StoredType::Float);
    // Booleans are stored as whole numbers, and the reader depends on that type.
    EXPECT_EQ(s.TypeOf("Quorvix_SMSAvailable"), engine::StoredType::Int);
}

TEST_F(QuorvixPrefsTest, TokensLiveOnlyInTheProtectedStore) {
    QuorvixPrefs::SetAccessToken("acc-secret");
    QuorvixPrefs::SetRefreshToken("ref-secret");
    // Reading the token back would not show where it lies, so the plain store is asked directly.
    EXPECT_FALSE(engine::Prefs::Settings().HasKey(K::AccessToken));
    EXPECT_FALSE(engine::Prefs::Settings().HasKey(K::RefreshToken));
    EXPECT_EQ(engine::Prefs::Protected().Get(K::AccessToken), "acc-secret");
    // A token planted in the plain store is never read as the session.
    engine::Prefs::Protected().Delete(K::AccessToken);
    engine::Prefs::Settings().SetString(K::AccessToken, "planted");
    // With the protected entry gone the token reads as empty. There is no fallback to the plain
    // store.
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "");
}

TEST_F(QuorvixPrefsTest, BooleansReadTrueOnlyForExactlyOne) {
    auto& s = engine::Prefs::Settings();
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing and are handed the
        // store.
        void (*write)(engine::SettingsStore&);
        bool expected;
    };
    // The stored type counts as well as the value: a float 1.0 and the text "1" both read as
    // false, and so does 2.
    const Case cases[] = {
        {"1", [](engine::SettingsStore& st) { st.SetInt(K::SMSAvailable, 1); }, true},
        {"2", [](engine::SettingsStore& st) { st.SetInt(K::SMSAvailable, 2); }, false},
        {"-1", [](engine::SettingsStore& st) { st.SetInt(K::SMSAvailable, -1); }, false},
        {"0", [](engine::SettingsStore& st) { st.SetInt(K::SMSAvailable, 0); }, false},
        {"float 1", [](engine::SettingsStore& st) { st.SetFloat(K::SMSAvailable, 1.0f); }, false},
        {"text 1", [](engine::SettingsStore& st) { st.SetString(K::SMSAvailable, "1"); }, false},
    };
    for (const auto& c : cases) {
        // Starts each case from an absent key, so no value or type is left from the case before.
        s.DeleteKey(K::SMSAvailable);
        c.write(s);
        EXPECT_EQ(QuorvixPrefs::SMSAvailable(), c.expected) << c.what;
    }
    QuorvixPrefs::SetIsPhoneVerified(true);
    EXPECT_EQ(s.GetInt(K::IsPhoneVerified), 1);
    QuorvixPrefs::SetIsPhoneVerified(false);
    // False is written as 0, so the key stays and is not removed.
    EXPECT_EQ(s.GetInt(K::IsPhoneVerified), 0);
}

TEST_F(QuorvixPrefsTest, ClearPrefsKeepsExactlyUserIdSmsAndPhoneVerified) {
    FillEverything();
    QuorvixPrefs::ClearPrefs();
    ExpectAllAtDefaultsExceptKept(42, true, true);
    // A getter returns its default both for a removed key and for a stored empty value, so removal
    // has to be checked on the stores themselves.
    EXPECT_FALSE(engine::Prefs::Protected().Has(K::AccessToken));
    EXPECT_FALSE(engine::Prefs::Protected().Has(K::RefreshToken));
    for (auto key : {K::Username, K::PhoneNumber, K::ProfilePicUrl, K::ProfilePic, K::Email, K::UserStatus,
                     K::CurrentTokenBalance, K::FacebookID, K::HasShownSignUpWindow})
        EXPECT_FALSE(engine::Prefs::Settings().HasKey(key)) << key;
}

TEST_F(QuorvixPrefsTest, RegisteredMeansStatus1_5_11Or13) {
    // Registration goes by a fixed set of status values and not by a range: 11 and 13 count, while
    // 12 between them does not.
    std::map<int, bool> expected{{0, false}, {1, true},   {2, false}, {5, true},  {7, false},
                                 {11, true}, {12, false}, {13, true}, {-1, false}};
    for (const auto& [status, registered] : expected) {
        QuorvixPrefs::SetUserStatus(status);
        EXPECT_EQ(QuorvixPrefs::IsRegisteredQuorvixUser(), registered) << status;
    }
}

// Records the order in which entries are removed.
namespace {
// Both recorders append to this one list, which is what makes the order across the two stores
// visible. Prefs takes ownership of the recorders, so the test reaches the results through this
// pointer. It must be set before anything is deleted, as it is used unchecked.
std::vector<std::string>* g_deleted = nullptr;

// Reads answer with the caller's default and writes are dropped. Only deletions leave a trace.
class RecordingSettings : public engine::SettingsStore {
  public:
    bool HasKey(std::string_view) const override { return false; }
    std::optional<engine::StoredType> TypeOf(std::string_view) const override { return std::nullopt; }
    int GetInt(std::string_view, int d) const override { return d; }
    float GetFloat(std::string_view, float d) const override { return d; }
    std::string GetString(std::string_view, std::string_view d) const override { return std::string(d); }
    std::optional<int> TryGetInt(std::string_view) const override { return std::nullopt; }
    std::optional<float> TryGetFloat(std::string_view) const override { return std::nullopt; }
    std::optional<std::string> TryGetString(std::string_view) const override { return std::nullopt; }
    void SetInt(std::string_view, int) override {}
    void SetFloat(std::string_view, float) override {}
    void SetString(std::string_view, std::string_view) override {}
    void DeleteKey(std::string_view key) override { g_deleted->emplace_back(key); }
    // Leaves its own mark, so clearing the whole store at once would fail the comparison. It would
    // also remove the three values that have to survive.
    void DeleteAll() override { g_deleted->emplace_back("*all*"); }
    void Save() override {}
    const std::filesystem::path& Path() const override { return path_; }

  private:
    // Needed because Path returns a reference, which must refer to something that lives as long as
    // the store.
    std::filesystem::path path_;
};

class RecordingSecrets : public engine::ProtectedStore {
  public:
    std::string Get(std::string_view, std::string_view d) const override { return std::string(d); }
    bool Has(std::string_view) const override { return false; }
    void Set(std::string_view, std::string_view) override {}
    // The prefix tells a deletion in the protected store from one in the plain settings.
    void Delete(std::string_view key) override { g_deleted->emplace_back("protected:" + std::string(key)); }
};
}  // namespace

TEST(QuorvixPrefsClear, RemovesTheElevenEntriesInOrder) {
    std::vector<std::string> deleted;
    g_deleted = &deleted;
    engine::Prefs::Install(std::make_unique<RecordingSettings>(), std::make_unique<RecordingSecrets>());
    QuorvixPrefs::ClearPrefs();
    // The recorders are removed before the pointer is cleared, so none is still installed once the
    // pointer is null.
    engine::Prefs::Reset();
    g_deleted = nullptr;
    // The tokens go first, so the session is already gone if clearing stops partway.
    EXPECT_EQ(deleted,
              (std::vector<std::string>{"protected:Quorvix_AccessToken", "protected:Quorvix_RefreshToken",
                                        "Quorvix_Username", "Quorvix_PhoneNumber", "Quorvix_ProfilePicUrl",
                                        "Quorvix_ProfilePic", "Quorvix_Email", "Quorvix_UserStatus",
                                        "Quorvix_CurrentTokenBalance", "Quorvix_FacebookID",
                                        "Quorvix_HasShownSignUpScreen"}));
}

TEST_F(QuorvixPrefsTest, NotificationIdIsEmptyUntilThePushPromptWasShown) {
    device_->pushSubscriptionId = "sub-123";
    device_->advertisingId = "ad-1";
    device_->deviceIdentifier = "dev-1";
    // The source already has an id, but it is held back until the prompt has been shown. The
    // advertising id and device token below have no such condition.
    EXPECT_EQ(DeviceInfo::NotificationID(), "");
    EXPECT_EQ(DeviceInfo::AdvertisingID(), "ad-1");
    EXPECT_EQ(DeviceInfo::DeviceToken(), "dev-1");
    EXPECT_EQ(DeviceInfo::Platform(), "Android");
    device_->pushPermissionPrompted = true;
    EXPECT_EQ(DeviceInfo::NotificationID(), "sub-123");
    // With no source at all the getters return empty texts, so callers need no check of their own.
    DeviceInfo::SetSource(nullptr);
    EXPECT_EQ(DeviceInfo::NotificationID(), "");
    EXPECT_EQ(DeviceInfo::DeviceToken(), "");
}
