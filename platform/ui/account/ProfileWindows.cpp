// The account windows of the lobby screen and the text viewer, built with the screen kit.
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "platform/ui/account/AccountWindows.h"
#include "platform/ui/account/ProfileScreens.h"
#include "platform/ui/account/TermsViewer.h"
#include "platform/ui/shell/ScreenKit.h"

#include <cmath>

namespace platform {
namespace {

using engine::ui::TextAnchor;
using engine::ui::UiFactory;
using ContentType = engine::ui::InputField::ContentType;

// The picture shown until the player's own arrives: a head and shoulders on the card colour.
std::shared_ptr<engine::render::Texture> AvatarPlaceholder() {
    static std::shared_ptr<engine::render::Texture> tex = [] {
        constexpr int n = 128;
        auto t = std::make_shared<engine::render::Texture>(n, n);
        auto& px = t->MutablePixels();
        const engine::Color bg = kit::kCardHighlight, fg = kit::kFaintText;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float fx = x + 0.5f, fy = y + 0.5f;  // y down
                const float head = std::hypot(fx - 64, fy - 50) - 24;
                const float shoulders = std::hypot((fx - 64) / 1.25f, fy - 122) - 44;
                const float d = std::min(head, shoulders);
                const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
                uint8_t* p = &px[(size_t(y) * n + x) * 4];
                const auto mix = [&](float a, float b) { return uint8_t(std::lround((a + (b - a) * cover) * 255)); };
                p[0] = mix(bg.r, fg.r);
                p[1] = mix(bg.g, fg.g);
                p[2] = mix(bg.b, fg.b);
                p[3] = 255;
            }
        t->name = "avatar-placeholder";
        return t;
    }();
    return tex;
}

// The balance at the right of the title bar, in the tokens' gold.
ShellText& BalanceLabel(const kit::Page& page) {
    auto& t = kit::TextIn(page.titleBarRight->transform(), "Tokens", "0", kit::kHeadingSize, TextAnchor::MiddleRight,
                          kit::kGold, true);
    return t;
}

// A password field with its SHOW / HIDE control at its right.
CustomInput& PasswordRow(engine::Transform& body, const std::string& name, const std::string& caption,
                         const std::string& placeholder, engine::Ref<ShellButton>& showBtn) {
    kit::Label(body, name + "Label", caption);
    auto& row = kit::Row(body, name + "Row", kit::kFieldHeight);
    auto& field = kit::Field(row.transform(), name, placeholder, ContentType::Password);
    kit::SetFlexibleWidth(field.gameObject());
    showBtn = kit::SmallButton(row.transform(), "Show" + name, "SHOW", {96, kit::kFieldHeight},
                               kit::ButtonStyle::Secondary);
    if (auto* c = kit::Caption(*showBtn))
        if (auto* t = c->gameObject().GetComponent<engine::ui::Text>()) t->fontSize = kit::kSmallSize;
    return field;
}

void BuildMyAccount(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto page = kit::BuildPage(window, "My Account");
    auto& ui = window.AddComponent<MyAccountWindowUI>();
    auto& picker = window.AddComponent<ImagePicker>();
    ui.imagePicker = picker;
    ui.backBtn = *page.back;
    ui.userTokensTxt = BalanceLabel(page);
    auto& body = page.body->transform();

    auto& card = kit::Card(body, "ProfileCard");
    auto& picRow = kit::Row(card.transform(), "PictureRow", 160);
    auto& pic = kit::Picture(picRow.transform(), "ProfilePicture", {160, 160});
    pic.texture = AvatarPlaceholder();
    ui.profilePicImg = pic;
    ui.userNameLabel = kit::Heading(card.transform(), "UserName", "");
    auto& photoRow = kit::Row(card.transform(), "PhotoRow", 52);
    auto& change = kit::Button(photoRow.transform(), "ChangePhotoButton", "Change photo", kit::ButtonStyle::Link);
    kit::SetFlexibleWidth(change.gameObject());
    ui.profilePicBtn = change;
    auto& remove = kit::Button(photoRow.transform(), "RemovePhotoButton", "Remove photo", kit::ButtonStyle::Link);
    kit::SetFlexibleWidth(remove.gameObject());
    ui.removePicBtn = remove;

    // Where the player names the picture's file when the desktop has no gallery dialog.
    auto& pathCard = kit::Card(body, "PicturePathPanel", kit::kCardHighlight);
    picker.pathPanel = pathCard;
    picker.pathTitleTxt = kit::Heading(pathCard.transform(), "Title", "Select your profile photo");
    kit::Paragraph(pathCard.transform(), "Hint", "Enter the path of a PNG or JPEG picture on this device.",
                   TextAnchor::UpperLeft, kit::kSmallSize);
    picker.pathField = kit::Field(pathCard.transform(), "PathField", "/home/me/Pictures/photo.png");
    picker.pathMessageTxt = kit::Paragraph(pathCard.transform(), "Message", "", TextAnchor::UpperLeft,
                                           kit::kSmallSize, kit::kDanger);
    auto& pathButtons = kit::Row(pathCard.transform(), "Buttons", kit::kButtonHeight);
    auto& choose = kit::Button(pathButtons.transform(), "ChooseButton", "Use picture");
    kit::SetFlexibleWidth(choose.gameObject());
    picker.chooseBtn = choose;
    auto& cancel = kit::Button(pathButtons.transform(), "CancelButton", "Cancel", kit::ButtonStyle::Secondary);
    kit::SetFlexibleWidth(cancel.gameObject());
    picker.cancelBtn = cancel;
    pathCard.SetActive(false);

    ui.saveAcctBtn = kit::Button(body, "SaveAccountButton", "Save Your Account");
    ui.editAccountBtn = kit::Button(body, "EditProfileButton", "Edit Profile", kit::ButtonStyle::Secondary);
    ui.linkAccountBtn = kit::Button(body, "LinkAccountButton", "Link Account", kit::ButtonStyle::Secondary);
    ui.updatePasswordBtn =
        kit::Button(body, "ChangePasswordButton", "Change Password", kit::ButtonStyle::Secondary);
    ui.withdrawBtn = kit::Button(body, "WithdrawButton", "Withdraw Winnings", kit::ButtonStyle::Secondary);
    ui.termsBtn = kit::Button(body, "TermsButton", "Terms of Use and Privacy", kit::ButtonStyle::Link);
    ui.loginBtn = kit::Button(body, "LoginButton", "Log In", kit::ButtonStyle::Secondary);
    ui.loginBtn->gameObject().SetActive(false);
    ui.logoutBtn = kit::Button(body, "LogoutButton", "Log Out", kit::ButtonStyle::Danger);
}

void BuildEditProfile(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto page = kit::BuildPage(window, "Edit Profile");
    auto& ui = window.AddComponent<EditProfileWindowUI>();
    ui.backBtn = *page.back;
    ui.userTokensTxt = BalanceLabel(page);
    auto& body = page.body->transform();
    kit::Label(body, "NameLabel", "NAME");
    ui.nameField = kit::Field(body, "NameField", "Your name");
    ui.saveBtn = kit::Button(body, "SaveButton", "Save");
    kit::Divider(body);
    ui.updatePasswordBtn =
        kit::Button(body, "ChangePasswordButton", "Change Password", kit::ButtonStyle::Secondary);
    ui.linkFBBtn = kit::Button(body, "LinkFacebookButton", "Link Facebook", kit::ButtonStyle::Facebook);
    ui.saveAccountBtn = kit::Button(body, "SaveAccountButton", "Save Your Account", kit::ButtonStyle::Secondary);
    ui.logoutBtn = kit::Button(body, "LogoutButton", "Log Out", kit::ButtonStyle::Danger);
}

void BuildUpdatePassword(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto page = kit::BuildPage(window, "Change Password");
    auto& ui = window.AddComponent<UpdatePasswordWindowUI>();
    ui.backBtn = *page.back;
    ui.userTokensTxt = BalanceLabel(page);
    auto& body = page.body->transform();
    ui.oldPasswordField =
        PasswordRow(body, "OldPassword", "CURRENT PASSWORD", "Current password", ui.showCurrentPasswordBtn);
    ui.newPasswordField = PasswordRow(body, "NewPassword", "NEW PASSWORD", "New password", ui.showNewPasswordBtn);
    ui.newPasswordConfirmField = PasswordRow(body, "ConfirmPassword", "CONFIRM NEW PASSWORD",
                                             "New password again", ui.showConfirmPasswordBtn);
    kit::Paragraph(body, "Hint", "At least 8 characters, and not your current password.", TextAnchor::UpperLeft,
                   kit::kSmallSize, kit::kFaintText);
    ui.savePasswordBtn = kit::Button(body, "SaveButton", "Save Password");
}

// A statistic: its value above its caption.
ShellText& Stat(engine::Transform& row, const std::string& name, const std::string& caption,
                engine::Ref<ShellText>* captionOut = nullptr) {
    auto& col = UiFactory::CreateObject(row, name);
    auto& g = col.AddComponent<engine::ui::VerticalLayoutGroup>();
    g.childControlWidth = g.childControlHeight = true;
    g.childForceExpandWidth = true;
    g.childForceExpandHeight = false;
    g.spacing = 4;
    kit::SetFlexibleWidth(col);
    auto& value = kit::Heading(col.transform(), "Value", "0");
    kit::SetHeight(value.gameObject(), 40);
    value.color = kit::kGold;
    auto& label = kit::Paragraph(col.transform(), "Caption", caption, TextAnchor::UpperCenter, kit::kSmallSize);
    kit::SetHeight(label.gameObject(), 26);
    if (captionOut) *captionOut = label;
    return value;
}

CustomButton& Tab(engine::Transform& row, const std::string& name, const std::string& caption,
                  engine::Ref<ShellButton>& button) {
    auto& b = kit::Button(row, name, caption, kit::ButtonStyle::Link);
    kit::SetFlexibleWidth(b.gameObject());
    button = b;
    auto& tab = b.gameObject().AddComponent<CustomButton>();
    tab.btnTxt = kit::Caption(b);
    tab.selectedClr = kit::kAccentText;
    tab.deselectedClr = kit::kFaintText;
    auto& line = UiFactory::CreatePanel(b.transform(), "Underline", kit::kAccent, false);
    line.raycastTarget = false;
    kit::Rect(line.gameObject()).SetAnchors({0.15f, 0}, {0.85f, 0});
    kit::Rect(line.gameObject()).pivot = {0.5f, 0};
    kit::Rect(line.gameObject()).anchoredPosition = {0, 2};
    kit::Rect(line.gameObject()).sizeDelta = {0, 4};
    tab.underline = line.gameObject();
    return tab;
}

void BuildViewProfile(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto page = kit::BuildPage(window, "Player Profile");
    auto& ui = window.AddComponent<ViewProfileWindowUI>();
    ui.backBtn = *page.back;
    auto& body = page.body->transform();
    auto& picRow = kit::Row(body, "PictureRow", 140);
    auto& pic = kit::Picture(picRow.transform(), "ProfilePicture", {140, 140});
    pic.texture = AvatarPlaceholder();
    ui.profilePicImg = pic;
    auto& nameRow = kit::Row(body, "NameRow", 44);
    ui.countryFlagImg = kit::Picture(nameRow.transform(), "Flag", {40, 28});
    auto& name = kit::Heading(nameRow.transform(), "UserName", "", TextAnchor::MiddleLeft);
    kit::SetFlexibleWidth(name.gameObject());
    ui.userNameTxt = name;

    auto& tabs = kit::Row(body, "Tabs", 56);
    ui.tournamentsBtn = Tab(tabs.transform(), "TournamentsTab", "TOURNAMENTS", ui.tournamentsTab);
    ui.practiceBtn = Tab(tabs.transform(), "PracticeTab", "PRACTICE", ui.practiceTab);
    ui.tournamentsBtn->SelectBtn();
    ui.practiceBtn->DeselectBtn();

    auto& stats = kit::Card(body, "Stats");
    auto& statRow = kit::Row(stats.transform(), "Row", 74);
    ui.profileWinCount = Stat(statRow.transform(), "Wins", "Wins");
    ui.profileTournamentCount = Stat(statRow.transform(), "Count", "Tournaments", &ui.profileTournamentType);
    ui.profileHighestScore = Stat(statRow.transform(), "Best", "Best score");

    kit::Heading(body, "ScoresHeading", "Scores", TextAnchor::MiddleLeft);
    auto& holder = UiFactory::CreateObject(body, "Scores");
    auto& g = holder.AddComponent<engine::ui::VerticalLayoutGroup>();
    g.childControlWidth = g.childControlHeight = true;
    g.childForceExpandWidth = true;
    g.childForceExpandHeight = false;
    g.spacing = 8;
    auto& list = holder.AddComponent<ListBox>();
    list.listItemsHolder = holder;
    ui.listBox = list;

    auto& row = kit::Row(window.transform(), "ScoreRowTemplate", 52);
    auto& rowName = kit::Paragraph(row.transform(), "Name", "", TextAnchor::MiddleLeft, kit::kBodySize, kit::kText);
    kit::SetFlexibleWidth(rowName.gameObject());
    auto& date = kit::Paragraph(row.transform(), "Date", "", TextAnchor::MiddleCenter, kit::kSmallSize);
    kit::SetWidth(date.gameObject(), 130);
    auto& score = kit::Paragraph(row.transform(), "Score", "", TextAnchor::MiddleRight, kit::kBodySize, kit::kGold);
    kit::SetWidth(score.gameObject(), 110);
    row.SetActive(false);
    ui.rowTemplate = row;
}

void BuildTextViewer(engine::GameObject& window, const PlatformCanvasLayout&) {
    kit::PageOptions options;
    options.back = false;
    options.close = true;
    auto page = kit::BuildPage(window, "Terms of Use", options);
    auto& ui = window.AddComponent<TermsOfUseAndRulesWindow>();
    ui.headerLabelTxt = *page.title;
    ui.backToGameBtn = *page.close;
    if (auto* body = window.transform().Find("Body")) ui.scrollbarForText = body->gameObject().GetComponent<engine::ui::ScrollRect>();
    ui.contentHolderForText = *page.body;
    if (auto* g = page.body->GetComponent<engine::ui::VerticalLayoutGroup>()) g->spacing = 6;

    auto& line = UiFactory::CreateText(window.transform(), "LineTemplate", "", TermsOfUseAndRulesWindow::kLineFontSize,
                                       kit::kMutedText, TextAnchor::UpperLeft);
    line.richText = true;
    line.horizontalOverflow = engine::ui::HorizontalWrapMode::Wrap;
    line.raycastTarget = false;
    // An empty line still takes a little room: the text's paragraphs stay apart.
    auto& e = line.gameObject().AddComponent<engine::ui::LayoutElement>();
    e.minHeight = 12;
    line.gameObject().SetActive(false);
    ui.lineTemplate = line.gameObject();
}

}  // namespace

void RegisterProfileWindows(WindowBuilders& builders) {
    builders["MyAccountWindow"] = BuildMyAccount;
    builders["EditProfileWindow"] = BuildEditProfile;
    builders["UpdatePasswordWindow"] = BuildUpdatePassword;
    builders["ViewProfileWindow"] = BuildViewProfile;
    builders["TermsOfUseOrPrivacyWindow"] = BuildTextViewer;
    builders["RulesWindow"] = BuildTextViewer;
}

}  // namespace platform
