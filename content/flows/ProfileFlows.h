#pragma once
// Steps of the account flows that the screen tests share.
#include "content/flows/Flow.h"

#include <string>
#include <string_view>

namespace content::flows {

// The guest of the current session registered by e-mail with a password and confirmed through
// the development outbox's link, made through the web service the way the registration windows
// make it. Returns the player's user id.
int RegisterByEmail(Flow& flow, std::string_view email, std::string_view password);
// The path below the current window of the control whose name is the first part of `name`
// ("PathField/Field": the active "PathField" anywhere in the window, then its child "Field"),
// wherever the window's layout has put it. Fails the step when there is none.
std::string Control(Flow& flow, std::string_view name);
// Scrolls the scroll view around the control (a path as Flow::Tap takes it) so that the control
// is in view, as a player scrolls to reach it.
void ScrollIntoView(Flow& flow, std::string_view path);
// ScrollIntoView, then Tap.
void ScrollAndTap(Flow& flow, std::string_view path);
// The lobby (opened when it is not), then My Account through the lobby's account control.
void OpenMyAccount(Flow& flow);

}  // namespace content::flows
