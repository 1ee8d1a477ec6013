/*
 * Backs the shell's buttons with static helpers and adds text escaping, index shuffling and the
 * keeping of moments in the settings store. The link helpers fetch an address from AppInfo and
 * pass it to the system's launcher, and do nothing while no AppInfo exists. ContactUs joins the
 * parts by running its subject through EscapeURL with the version from AppVersion. StoreTime and
 * GetTime are a pair and must agree on the binary text form. The one piece of state here is the
 * version override.
 */
#include "game/shell/Utilities.h"

#include <utility>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/device/UrlLauncher.h"
#include "engine/store/SettingsStore.h"
#include "game/run/StoredValue.h"
#include "game/shell/AppInfo.h"
#include "game/shell/DailyRewardController.h"
#include "game/shell/SoundManager.h"

namespace game {

namespace {

// A function-local static is built on first use, so the order of static initialisation does not
// matter. Empty means that no override is set.
std::string& VersionOverride() {
    static std::string v;
    return v;
}

void Open(const std::string& url) {
    engine::OpenURL(url);
}

}  // namespace

void Utilities::ButtonClickSound() {
    if (SoundManager* s = SoundManager::Instance()) s->PlaySound(s->button, false, true, 1.0f);
}

void Utilities::RateApp() {
    // Builds that match neither branch below do not read the pointer; the attribute keeps them
    // free of an unused-variable warning.
    [[maybe_unused]] AppInfo* info = AppInfo::Instance();
#if defined(__ANDROID__)
    if (info) Open(info->PLAYSTORE_LINK);
#elif defined(__APPLE__) && defined(VANTO_IOS)
    if (info) Open(info->APPSTORE_LINK);
#endif
}

void Utilities::ShowMoreGames() {
    [[maybe_unused]] AppInfo* info = AppInfo::Instance();
#if defined(__ANDROID__)
    if (info) Open(info->PLAYSTORE_HOMEPAGE);
#elif defined(__APPLE__) && defined(VANTO_IOS)
    if (info) Open(info->APPSTORE_HOMEPAGE);
#endif
}

void Utilities::OpenFacebookPage() {
    if (AppInfo* info = AppInfo::Instance()) Open(info->FACEBOOK_LINK);
}

void Utilities::OpenTwitterPage() {
    if (AppInfo* info = AppInfo::Instance()) Open(info->TWITTER_LINK);
}

void Utilities::ContactUs() {
    AppInfo* info = AppInfo::Instance();
    if (!info) return;
    // The subject is escaped as one value, so spaces and brackets cannot break the query: "Foo
    // [1.2] Support" becomes "Foo%20%5B1.2%5D%20Support".
    const std::string subject = EscapeURL(info->APP_NAME + " [" + AppVersion() + "] Support");
    const std::string body = EscapeURL("");
    Open("mailto:" + info->SUPPORT_EMAIL + "?subject=" + subject + "&body=" + body);
}

std::string Utilities::EscapeURL(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string query;
    query.reserve(s.size() * 3);
    // The bytes must be unsigned: a negative char from non-ASCII text would make the shift below
    // index outside kHex. The two UTF-8 bytes C3 A9 come out as "%C3%A9".
    for (unsigned char c : s) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            query += static_cast<char>(c);
        } else if (c == ' ') {
            query += '+';
        } else {
            query += '%';
            query += kHex[c >> 4];
            query += kHex[c & 0xF];
        }
    }
    // Mail programs read "+" literally: spaces become "%20" (a "+" of the text is "%2B" by now).
    std::string out;
    out.reserve(query.size());
    for (char c : query) {
        if (c == '+')
            out += "%20";
        else
            out += c;
    }
    return out;
}

void Utilities::GoToScene(const std::string& sceneName) {
    engine::SceneManager::LoadScene(sceneName);
}

std::vector<int> Utilities::GenerateShuffleIndices(int length) {
    // A negative length is clamped before the cast, which would otherwise turn it into a huge
    // size; the result is then empty.
    std::vector<int> indices(static_cast<size_t>(length > 0 ? length : 0));
    for (int i = 0; i < length; ++i) indices[static_cast<size_t>(i)] = i;
    // Position i is swapped with one drawn from i onwards, so settled positions stay put. Drawing
    // from 0 each time would favour some orders.
    for (int i = 0; i < length; ++i) {
        const int j = engine::Random::Range(i, length);
        std::swap(indices[static_cast<size_t>(i)], indices[static_cast<size_t>(j)]);
    }
    return indices;
}

void Utilities::StoreTime(const std::string& key, Ticks utcTicks) {
    // The offset is the one in force at the stored moment, not at the time of the call.
    const Ticks offset = DailyRewardController::UtcOffsetAt(utcTicks);
    auto& store = engine::Prefs::Settings();
    store.SetString(key, std::to_string(ToBinaryLocal(utcTicks + offset, offset)));
    store.Save();
}

Ticks Utilities::GetTime(const std::string& key, Ticks defaultTime) {
    const auto text = ReadStoredString(key);
    // A missing or empty entry is normal and gives the default silently; the unreadable ones below
    // are reported too.
    if (!text || text->empty()) return defaultTime;
    const auto binary = ParseInt64(*text);
    if (!binary) {
        ReportBadStoredValue(key, "is not an integer");
        return defaultTime;
    }
    const auto utc = UtcTicksFromBinary(*binary);
    if (!utc) {
        ReportBadStoredValue(key, "is not a local date");
        return defaultTime;
    }
    return *utc;
}

engine::Task Utilities::CRWaitForRealSeconds(float seconds) {
    // The unscaled clock runs on when game time is slowed or stopped. Zero or negative seconds
    // finish without waiting a frame.
    const double start = engine::Time::unscaledTimeAsDouble();
    while (engine::Time::unscaledTimeAsDouble() - start < seconds) co_await engine::NextFrame();
}

std::string Utilities::AppVersion() {
    return VersionOverride().empty() ? std::string(engine::DeviceIdentity::Version()) : VersionOverride();
}

void Utilities::SetAppVersion(std::string version) {
    VersionOverride() = std::move(version);
}

}  // namespace game
