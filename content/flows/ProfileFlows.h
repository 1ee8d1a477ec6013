#pragma once
// Steps of the account flows that the screen tests share.
#include "content/flows/Flow.h"

#include <string>
#include <string_view>

namespace content::flows {

// A registered player with a confirmed e-mail address and a password, made through the web
// service the way the registration windows make one: a guest (when no session is stored yet),
// the e-mail registration, and the confirmation link from the development outbox. Returns the
// player's user id.
int SetUpRegisteredPlayer(Flow& flow, std::string_view email, std::string_view password);
// A guest session stored, as the tutorial's start page stores one. Returns the user id.
int SetUpGuest(Flow& flow);
// The path below the current window of the control whose name is the first part of `name`
// ("PathField/Field": the active "PathField" anywhere in the window, then its child "Field"),
// wherever the window's layout has put it. Fails the step when there is none.
std::string Control(Flow& flow, std::string_view name);
// Scrolls the scroll view around the control (a path as Flow::Tap takes it) so that the control
// is in view, as a player scrolls to reach it.
void ScrollIntoView(Flow& flow, std::string_view path);
// ScrollIntoView, then Tap.
void ScrollAndTap(Flow& flow, std::string_view path);
// The lobby, then My Account, as the lobby's account control opens it.
void OpenMyAccount(Flow& flow);

}  // namespace content::flows
