#pragma once
// The support-chat plug-in, reached through the native bridge by class and static method name.
// Every call is fire-and-forget: a missing or failing plug-in (always so on the desktop) turns
// the call into a logged no-op.
#include "engine/device/NativePlugin.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class QuorvixNativeWrapper {
  public:
    // Package and class name as the plug-in declares them ("nativeplagin" spelled so).
    static constexpr std::string_view m_NativeAndroidClassName =
        "nativeplugin.tzk.com.nativeplagin.NativeWrapper";

    static void InitIntercom(const std::string& _AppId, const std::string& _AppKey);
    static void RegisterUserWithUserId(const std::string& userID, const std::string& gameId,
                                       const std::string& gameName);
    static void UpdateUsernameToIntercom(const std::string& username);
    static void ShowIntercom();
    static void HideIntercom();
    static void ShowIntercomIfUnreadMessages();
    static void LogTournamentToIntercom(int tournamentId, float score, const std::string& gameId,
                                        const std::string& gameName);
    static void LogoutFromIntercom();

    // Calls `methodName` on `androidJavaClass`, or on the plug-in class when that is empty, with
    // the arguments in order. Never throws: a failure is logged as
    // "<androidJavaClass>.<methodName> Exception:<failure text>".
    static void StaticCall(std::string_view methodName, const std::vector<engine::NativeArg>& _Params,
                           std::string_view androidJavaClass = {});
};

}  // namespace platform
