/*
 * Turns each support-chat request into a static call by name on the native plug-in. The public
 * methods pack their arguments into a list, and StaticCall hands it to the engine's bridge. The
 * quoted names must match the plug-in's own, which the compiler cannot check, and some differ from
 * the C++ names: LogoutFromIntercom calls "LogOut".
 */
#include "platform/core/QuorvixNativeWrapper.h"

namespace platform {

void QuorvixNativeWrapper::InitIntercom(const std::string& _AppId, const std::string& _AppKey) {
    StaticCall("InitIntercom", {_AppId, _AppKey});
}

void QuorvixNativeWrapper::RegisterUserWithUserId(const std::string& userID, const std::string& gameId,
                                                  const std::string& gameName) {
    StaticCall("RegisterIntercomUserWithId", {userID, gameId, gameName});
}

void QuorvixNativeWrapper::UpdateUsernameToIntercom(const std::string& username) {
    StaticCall("UpdateUsernameToIntercom", {username});
}

void QuorvixNativeWrapper::ShowIntercom() {
    StaticCall("ShowIntercom", {});
}

void QuorvixNativeWrapper::HideIntercom() {
    StaticCall("HideIntercom", {});
}

void QuorvixNativeWrapper::ShowIntercomIfUnreadMessages() {
    StaticCall("ShowIntercomIfUnreadMessages", {});
}

void QuorvixNativeWrapper::LogTournamentToIntercom(int tournamentId, float score, const std::string& gameId,
                                                   const std::string& gameName) {
    StaticCall("LogTournamentToIntercom", {tournamentId, score, gameId, gameName});
}

void QuorvixNativeWrapper::LogoutFromIntercom() {
    StaticCall("LogOut", {});
}

void QuorvixNativeWrapper::StaticCall(std::string_view methodName,
                                      const std::vector<engine::NativeArg>& _Params,
                                      std::string_view androidJavaClass) {
    // The methods above give no class, so androidJavaClass arrives empty and the bridge falls back
    // on m_NativeAndroidClassName, passed last.
    engine::NativeStaticCall(methodName, _Params, androidJavaClass, m_NativeAndroidClassName);
}

}  // namespace platform
