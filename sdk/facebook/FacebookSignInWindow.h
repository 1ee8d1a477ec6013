#pragma once
// The desktop Facebook stand-in's sign-in window: a canvas of its own above every other (the
// platform's included), named "FacebookSignIn". The player picks one of the test identities or
// types a name (and, if wanted, an e-mail), then confirms ("Panel/Continue") or cancels
// ("Panel/Cancel"). Picking fills the two fields ("Panel/Name", "Panel/Email"); the identity
// buttons are "Panel/Users/User0" ... in the order of DesktopFacebook::TestUsers().
#include <memory>
#include <string>
#include <vector>

namespace sdk {

class DesktopFacebook;

inline constexpr const char* kFacebookSignInWindowName = "FacebookSignIn";

// Opens the window (replacing one already open) for `facebook`, listing the permissions asked.
void OpenFacebookSignInWindow(std::weak_ptr<DesktopFacebook> facebook, const std::vector<std::string>& permissions);
void CloseFacebookSignInWindow();
bool IsFacebookSignInWindowOpen();

}  // namespace sdk
