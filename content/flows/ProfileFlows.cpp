/*
 * Takes a guest account through registration and profile changes, either in the windows or
 * straight through the web service. Control searches the current window for a named control and
 * returns its path, ScrollIntoView moves that path into the visible part, and ScrollAndTap adds
 * the wait before and the tap after. The profile flow runs on these from a new guest to a saved
 * account, then changes name, picture and password, opens the terms and logs out. Its parts depend
 * on their order, since each starts at the window where the one before it ended.
 */
#include "content/flows/ProfileFlows.h"

#include "content/flows/Flows.h"
#include "content/flows/LobbySteps.h"
#include "engine/core/Random.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiTestDriver.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/account/TermsViewer.h"
#include "platform/ui/shell/QuorvixUI.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace content::flows {
namespace {

using platform::QuorvixPrefs;
using platform::QuorvixWebService;

QuorvixWebService& Service(Flow& flow) {
    auto* ws = QuorvixWebService::Instance();
    // The dereference below relies on Fail not returning.
    if (!ws) flow.Fail("web service", "the platform is not running");
    return *ws;
}

// Runs one web-service operation and waits for its reply; a failure or refusal fails the flow.
template <class T, class Call>
T Await(Flow& flow, const std::string& step, Call call) {
    // The slots are shared with the callbacks, so a reply that comes after the wait has given up
    // still writes to live memory.
    auto reply = std::make_shared<std::optional<T>>();
    auto error = std::make_shared<std::optional<std::string>>();
    call([reply](const T& r) { *reply = r; }, [error](const std::string& e) { *error = e; });
    flow.WaitUntil(step, [&] { return reply->has_value() || error->has_value(); });
    // The wait ends when either slot is filled, so once the error is ruled out the reply is sure
    // to hold a value.
    if (*error) flow.Fail(step, **error);
    if (!(*reply)->IsSuccess()) flow.Fail(step, "refused: " + (*reply)->message);
    return **reply;
}

std::string RandomTag() {
    static const char* digits = "0123456789abcdef";
    std::string s;
    // The index must stay within 0 to 15, so 16 has to be an excluded end. Eight hex digits allow
    // 16^8 = 4,294,967,296 different tags.
    for (int i = 0; i < 8; ++i) s += digits[engine::Random::Range(0, 16)];
    return s;
}

}  // namespace

int RegisterByEmail(Flow& flow, std::string_view email, std::string_view password) {
    auto& ws = Service(flow);
    flow.WaitIdle();
    if (QuorvixPrefs::AccessToken().empty()) flow.Fail("register by e-mail", "no guest session is stored");
    auto registered = Await<platform::RegisterResponse>(
        flow, "register by e-mail", [&](auto ok, auto fail) { ws.RegisterEmail(email, password, ok, fail); });
    // Written only after Await has returned, so a refused registration does not reach the stored
    // e-mail or status.
    QuorvixPrefs::SetEmail(email);
    if (registered.data) QuorvixPrefs::SetUserStatus(registered.data->status_id);
    std::string link;
    // A later match replaces an earlier one, so with several mails the last one in the outbox's
    // order supplies the link.
    for (const auto& m : flow.DevOutbox(email))
        if (auto at = m.body.find("http"); at != std::string::npos) link = m.body.substr(at);
    if (link.empty()) flow.Fail("confirm the e-mail", "no confirmation link in the outbox");
    // The text so far runs to the end of the mail. It is cut at the first space or line end, and a
    // link that closes the mail is kept whole.
    if (auto end = link.find_first_of(" \n\r"); end != std::string::npos) link.resize(end);
    if (const int status = flow.Get(link); status != 200)
        flow.Fail("confirm the e-mail", "the link answered " + std::to_string(status));
    return QuorvixPrefs::UserId();
}

namespace {

// Searches depth first: a child's whole subtree comes before its next sibling, and the first match
// wins. Inactive children are skipped with everything below them. The path is built from the
// inside out and is left alone when nothing matches: for Save inside Row inside List it starts as
// "Save", then becomes "Row/Save" and "List/Row/Save" as the calls return.
bool FindNamed(engine::GameObject& go, std::string_view name, std::string& path) {
    for (int i = 0; i < go.transform().childCount(); ++i) {
        auto& child = go.transform().GetChild(i).gameObject();
        if (!child.activeSelf()) continue;
        if (child.name == name) {
            path = child.name;
            return true;
        }
        if (FindNamed(child, name, path)) {
            path = child.name + "/" + path;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string Control(Flow& flow, std::string_view name) {
    std::string windowPath = flow.Path("");
    if (!windowPath.empty() && windowPath.back() == '/') windowPath.pop_back();
    const size_t slash = name.find('/');
    // Without a slash the position is npos, and substr then gives the whole name.
    const std::string_view first = name.substr(0, slash);
    std::string path;
    // The window and the control are looked up afresh on each poll, so either may appear while the
    // wait is running.
    flow.WaitUntil("find " + std::string(name), [&] {
        auto* window = engine::ui::UiTestDriver().Find(windowPath);
        return window && FindNamed(*window, first, path);
    }, 15);
    // Only the first part was searched for. The rest is appended unchecked, so a wrong tail shows
    // up when the path is used.
    if (slash != std::string_view::npos) path += std::string(name.substr(slash));
    return path;
}

void ScrollIntoView(Flow& flow, std::string_view path) {
    auto* go = engine::ui::UiTestDriver().Find(flow.Path(path));
    if (!go) flow.Fail("scroll to " + std::string(path), "no such control");
    engine::ui::ScrollRect* scroll = nullptr;
    // The climb starts at the parent and stops at the nearest ScrollRect, so with nested scroll
    // views only the innermost one moves.
    for (auto* t = go->transform().parent(); t && !scroll; t = t->parent())
        scroll = t->gameObject().GetComponent<engine::ui::ScrollRect>();
    auto* content = scroll ? scroll->content.get() : nullptr;
    auto* view = scroll ? scroll->gameObject().GetComponent<engine::ui::RectTransform>() : nullptr;
    auto* target = go->GetComponent<engine::ui::RectTransform>();
    // A control with no scroll view around it has nothing to scroll, so this is not a failure.
    if (!content || !view || !target) return;
    const engine::Rect c = content->worldRect(), v = view->worldRect(), r = target->worldRect();
    const float overflow = c.height - v.height;
    // Content that fits the view cannot scroll, and leaving here also keeps the division below
    // away from zero.
    if (overflow <= 0) return;
    // How far below the content's top the control's centre is, put at the middle of the view.
    const float below = c.yMax() - r.center().y;
    // With content 1000 high, a view of 400 and a centre 500 below the top, overflow is 600,
    // fromTop is 500 - 200 = 300 and the normalized position is 0.5. The clamp holds controls near
    // either end inside the scroll range.
    const float fromTop = std::clamp(below - v.height * 0.5f, 0.0f, overflow);
    // The normalized position is 1 at the top and 0 at the bottom, so the distance from the top is
    // subtracted from 1.
    scroll->SetVerticalNormalizedPosition(1 - fromTop / overflow);
    flow.Frames(2);
}

void ScrollAndTap(Flow& flow, std::string_view path) {
    // ScrollIntoView fails at once on a missing control, so the wait has to come first.
    flow.WaitUntil("find " + std::string(path), [&] { return engine::ui::UiTestDriver().Find(flow.Path(path)); });
    ScrollIntoView(flow, path);
    flow.Tap(path);
}

void OpenMyAccount(Flow& flow) {
    auto* ui = platform::QuorvixUI::Instance();
    if (!ui) flow.Fail("open My Account", "no window manager");
    if (!ui->tournamentLobbyScreenUI || !ui->tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"))
        ui->ShowTournamentLobby();
    WaitForLobbyCards(flow);
    ScrollAndTap(flow, Control(flow, "MyAccount"));
    flow.AtWindow("MyAccountWindow");
}

namespace {

// A guest at My Account saves the account by e-mail through the registration windows and
// confirms the address with the mailed link; the lobby is open afterwards.
int SaveAccountByEmail(Flow& f, const std::string& email, const std::string& password) {
    // The control is searched for at each use, because the current window changes between the
    // steps.
    const auto tap = [&](std::string_view control) { ScrollAndTap(f, Control(f, control)); };
    const auto type = [&](std::string_view control, std::string_view text) {
        const std::string path = Control(f, control);
        ScrollIntoView(f, path);
        f.Type(path, text);
    };
    tap("SaveAccountButton");
    f.AtWindow("LandingWindow");
    tap("EmailButton");
    f.AtWindow("RegistrationWindow");
    type("EmailSection/EmailField/Field", email);
    type("EmailSection/PasswordField/Field", password);
    tap("EmailSection/Terms/AgreementCheckbox");
    tap("EmailSection/ContinueButton");
    f.AtWindow("RegistrationSuccessWindow");
    std::string link;
    // Only mails that mention confirm_email count, so another mail to the same address cannot
    // supply the link.
    for (const auto& m : f.DevOutbox(email))
        if (auto at = m.body.find("http"); at != std::string::npos && m.body.find("confirm_email") != std::string::npos)
            link = m.body.substr(at);
    if (auto end = link.find_first_of(" \n\r"); end != std::string::npos) link.resize(end);
    if (link.empty()) f.Fail("confirm the e-mail", "no confirmation link in the outbox");
    if (const int status = f.Get(link); status != 200)
        f.Fail("confirm the e-mail", "the link answered " + std::to_string(status));
    // The link has been fetched by now, so the address is confirmed before the lobby opens.
    tap("ContinueButton");
    f.AtWindow("TournamentLobbyWindow");
    // This function never writes the address itself, so a match shows that the windows stored it.
    if (QuorvixPrefs::Email() != email) f.Fail("save the account", "stored e-mail \"" + QuorvixPrefs::Email() + "\"");
    return QuorvixPrefs::UserId();
}

}  // namespace

void RegisterProfileFlows() {
    RegisterFlow(
        "profile", "name=NEW_NAME picture=FILE.png [email=... password=...]", [](Flow& f) {
            const std::string name = f.Arg("name");
            const std::string picture = f.Arg("picture");
            const std::string email = f.Arg("email", "profile-" + RandomTag() + "@example.com");
            const std::string password = f.Arg("password", "Profile-" + RandomTag());
            const std::string newPassword = password + "-new";
            CreateGuest(f);
            OpenMyAccount(f);
            // Kept for the log-out check at the end, which compares it with the next guest's id.
            const int userId = SaveAccountByEmail(f, email, password);
            f.Result("user", std::to_string(userId));
            OpenMyAccount(f);
            const auto tap = [&](std::string_view control) { ScrollAndTap(f, Control(f, control)); };
            const auto type = [&](std::string_view control, std::string_view text) { f.Type(Control(f, control), text); };

            // The name.
            tap("EditProfileButton");
            f.AtWindow("EditProfileWindow");
            // The name has to be filled in before typing, or the profile could arrive late and
            // replace the new text.
            f.WaitUntil("the profile in the name field", [&] { return !f.Text(Control(f, "NameField/Field")).empty(); });
            type("NameField/Field", name);
            tap("SaveButton");
            f.AtWindow("TournamentLobbyWindow");
            if (QuorvixPrefs::Username() != name) f.Fail("save the name", "stored \"" + QuorvixPrefs::Username() + "\"");
            f.Result("name", name);

            // The picture.
            OpenMyAccount(f);
            tap("ChangePhotoButton");
            type("PicturePathPanel/Dialog/PathField/Field", picture);
            // The callback is optional, so it is tested before the call.
            if (f.onWindow) f.onWindow("PicturePathDialog");  // the dialog over My Account, for the pictures
            tap("PicturePathPanel/Dialog/Buttons/ChooseButton");
            f.DismissPopup("SUCCESS");

            // The password.
            tap("ChangePasswordButton");
            f.AtWindow("UpdatePasswordWindow");
            type("OldPassword/Field", password);
            type("NewPassword/Field", newPassword);
            type("ConfirmPassword/Field", newPassword);
            tap("SaveButton");
            f.DismissPopup("SUCCESS");
            f.AtWindow("MyAccountWindow");
            // The URL may be stored later than the success popup appears, so it is waited for
            // rather than checked once.
            f.WaitUntil("the uploaded picture in the profile", [] { return !QuorvixPrefs::ProfilePicUrl().empty(); });
            f.Result("picture", QuorvixPrefs::ProfilePicUrl());

            // The terms, over My Account.
            tap("TermsButton");
            f.AtWindow("TermsOfUseOrPrivacyWindow");
            f.WaitUntil("the terms text", [&] {
                // The path of the window ends in a slash, which is dropped for the lookup as in
                // Control.
                auto* w = engine::ui::UiTestDriver().Find(f.Path("").substr(0, f.Path("").size() - 1));
                auto* viewer = w ? w->GetComponent<platform::TermsOfUseAndRulesWindow>() : nullptr;
                // Two text boxes or fewer count as still loading.
                return viewer && viewer->textBoxes.size() > 2;
            });
            f.Frames(3);
            f.Tap("TitleBar/Close");
            f.AtWindow("MyAccountWindow");

            // Log out: the tutorial's start page, as a fresh guest.
            tap("LogoutButton");
            f.AtWindow("StartWindow");
            f.WaitUntil("the fresh guest", [] { return !QuorvixPrefs::AccessToken().empty(); }, 10);
            // A stored token shows only that there is a session. A different user id shows that it
            // belongs to a new player.
            if (QuorvixPrefs::UserId() == userId) f.Fail("log out", "still the same player");
            f.Result("guest", std::to_string(QuorvixPrefs::UserId()));
        });
}

}  // namespace content::flows
