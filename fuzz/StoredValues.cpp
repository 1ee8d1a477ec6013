// Values read back from the settings store that the game or the platform did not write (an old
// build's, another tool's): every stored key that code parses, given any bytes as a text, an int
// or a float entry, read through the code that uses it.
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/run/StoredValue.h"
#include "game/shell/DailyRewardController.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

const char* const kKeys[] = {
    game::DailyRewardController::NextRewardTimePPK, "Quorvix_ProfilePic", "Quorvix_UserId",
    "Quorvix_UserStatus", "Quorvix_CurrentTokenBalance", "Quorvix_IsPhoneVerified", "Quorvix_SMSAvailable",
    "HIGHSCORE", "VANTO_COINS", "VANTO_CURRENT_CHARACTER", "SoundPreference", "MusicPreference",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The store in memory (/dev/shm where there is one): every input writes to it.
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    const auto dir = (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                           : std::filesystem::temp_directory_path()) /
                     ("vanto-fuzz-stored-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    engine::Prefs::Install(engine::SettingsStore::Open(dir / "settings.db"), engine::ProtectedStore::Open(dir / "secure"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const char* key = kKeys[data[0] % std::size(kKeys)];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    auto& store = engine::Prefs::Settings();
    switch (data[1] % 3) {
        case 0:
            store.SetString(key, bytes);
            break;
        case 1: {
            int v = 0;
            std::memcpy(&v, bytes.data(), std::min(bytes.size(), sizeof v));
            store.SetInt(key, v);
            break;
        }
        default: {
            float v = 0;
            std::memcpy(&v, bytes.data(), std::min(bytes.size(), sizeof v));
            store.SetFloat(key, v);
            break;
        }
    }
    game::ResetBadValueReports();
    (void)game::ReadStoredInt(key);
    (void)game::ReadStoredString(key);
    const game::DailyRewardController daily;
    (void)daily.TimeUntilReward();
    (void)platform::QuorvixPrefs::UserId();
    (void)platform::QuorvixPrefs::UserStatus();
    (void)platform::QuorvixPrefs::CurrentTokenBalance();
    (void)platform::QuorvixPrefs::IsPhoneVerified();
    (void)platform::QuorvixPrefs::IsRegisteredQuorvixUser();
    try {
        (void)platform::QuorvixUtils::StringToTexture(platform::QuorvixPrefs::ProfilePic());
    } catch (const std::invalid_argument&) {
        // not a picture: the callers show none
    }
    return 0;
}
