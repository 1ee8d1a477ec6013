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
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/KitLayouts.h"
#include "platform/ui/shell/ScreenKit.h"

#include <cmath>
#include <vector>

namespace platform {
namespace {

using engine::ui::TextAnchor;
using engine::ui::UiFactory;
using ContentType = engine::ui::InputField::ContentType;

// The picture shown until the player's own arrives: a head and shoulders on the card colour.
std::shared_ptr<engine::render::Texture> AvatarPlaceholder() {
    // The picture is drawn on the first call and kept in a function static, so My Account and the
    // player profile show the same texture object. Give an image another texture to change it;
    // writing to these pixels would alter both windows.
    static std::shared_ptr<engine::render::Texture> tex = [] {
        constexpr int n = 128;
        auto t = std::make_shared<engine::render::Texture>(n, n);
        auto& px = t->MutablePixels();
        const engine::Color bg = kit::kCardHighlight, fg = kit::kFaintText;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Sampling at pixel centres keeps the shape symmetrical about x = 64, the middle
                // of the 128-pixel square.
                const float fx = x + 0.5f, fy = y + 0.5f;  // y down
                // Signed distance to a circle of radius 24 around (64, 50): negative inside, zero
                // on the edge, positive outside. At pixel (64, 50) it is about 0.7 - 24 = -23.3,
                // well inside the head.
                const float head = std::hypot(fx - 64, fy - 50) - 24;
                // Dividing x by 1.25 turns the circle of radius 44 into an ellipse 55 wide to each
                // side. Its top is at y = 122 - 44 = 78, four pixels below the chin at 50 + 24 =
                // 74, and the bottom of the picture cuts off its lower part.
                const float shoulders = std::hypot((fx - 64) / 1.25f, fy - 122) - 44;
                // The smaller of the two distances gives the union of both shapes, so one coverage
                // value serves for head and shoulders.
                const float d = std::min(head, shoulders);
                // Softens the edge over one pixel: a distance of -0.5 or less gives full coverage,
                // 0 gives half, and 0.5 or more gives none. Without the ramp the outline would be
                // jagged.
                const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
                // Pixels are stored row by row with four bytes each, so pixel x = 3, y = 2 starts
                // at (2 * 128 + 3) * 4 = 1036.
                uint8_t* p = &px[(size_t(y) * n + x) * 4];
                // Blends from background to foreground by coverage, then rounds to a byte. The
                // colour channels must lie between 0 and 1, or the result would not fit in the
                // byte.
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
    // Value and caption are both stretched over the same slot of the title bar, and their
    // different insets keep them apart. A change to one inset or text size has to be weighed
    // against the other. The value is what gets returned, for the window's userTokensTxt.
    auto& right = page.titleBarRight->transform();
    auto& value = kit::TextIn(right, "Tokens", "0", kit::kHeadingSize, TextAnchor::MiddleRight, kit::kGold, true);
    value.gameObject().AddComponent<TokenBalanceLabel>();  // redrawn with every balance of the lobby
    kit::Rect(value.gameObject()).Stretch(0, 26, 0, 0);
    auto& caption = kit::TextIn(right, "TokensCaption", "TOKENS", 14, TextAnchor::MiddleRight, kit::kMutedText, true);
    kit::Rect(caption.gameObject()).Stretch(0, 0, 0, 46);
    return value;
}

// Hides its objects while the window is shorter than `minHeight` canvas units (a phone held
// sideways), and shows them again when it is tall enough.
class ShowWhenTall : public engine::ComponentT<ShowWhenTall> {
  public:
    // Compared with the height of the object this component sits on. The password window keeps the
    // default, so its captions show at a height of 700 and disappear at 699.
    float minHeight = 700;
    std::vector<engine::Ref<engine::GameObject>> objects;

    // A cloned window must switch its own captions. Without the remapping, the copy's list would
    // still refer to the captions of the window it was cloned from.
    void RemapReferences(const engine::CloneMap& map) override {
        for (auto& o : objects) o = map.Remap(o);
    }

  protected:
    // The height is read each frame, so turning or resizing the window takes effect without any
    // event. The component belongs on the window and not on one of the listed objects, since
    // hiding its own object would stop the check that shows it again.
    void LateUpdate() override {
        auto* rt = GetComponent<engine::ui::RectTransform>();
        // A height of zero or less means there is no usable layout yet. Going on would count the
        // window as short and hide the captions for no reason.
        if (!rt || rt->rect().height <= 0) return;
        const bool tall = rt->rect().height >= minHeight;
        // Empty references are skipped, and SetActive is called just when the object's own state
        // differs, so an unchanged window causes no activation work on each frame.
        for (auto& o : objects)
            if (auto* go = o.get(); go && go->activeSelf() != tall) go->SetActive(tall);
    }
};

// A password field with its SHOW / HIDE control at its right.
CustomInput& PasswordRow(engine::Transform& body, const std::string& name, const std::string& caption,
                         const std::string& placeholder, engine::Ref<ShellButton>& showBtn,
                         ShowWhenTall& captions) {
    // The caption is a child of the body, beside the row and not inside it, so hiding it leaves
    // the field and its button untouched. Handing it to `captions` is what makes it depend on the
    // window's height.
    captions.objects.emplace_back(kit::Label(body, name + "Label", caption).gameObject());
    auto& row = kit::Row(body, name + "Row", kit::kFieldHeight);
    auto& field = kit::Field(row.transform(), name, placeholder, ContentType::Password);
    kit::SetFlexibleWidth(field.gameObject());
    // The button has a fixed width of 96 and the field takes the rest of the row. The reference is
    // written straight into the caller's member, while the field comes back as the return value.
    // The caption starts as SHOW because the field is created masked.
    showBtn = kit::SmallButton(row.transform(), "Show" + name, "SHOW", {96, kit::kFieldHeight},
                               kit::ButtonStyle::Secondary);
    if (auto* c = kit::Caption(*showBtn))
        if (auto* t = c->gameObject().GetComponent<engine::ui::Text>()) t->fontSize = kit::kSmallSize;
    return field;
}

// Builds the whole window and stores each control in the component's public references, through
// which the component reaches them. The layout argument is unnamed because this builder doesn't
// need it; it is there to match the signature the builder table calls.
void BuildMyAccount(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto page = kit::BuildPage(window, "My Account");
    auto& ui = window.AddComponent<MyAccountWindowUI>();
    // The picker sits on the window and not on the path panel, so it stays active while the panel
    // is hidden and can open it when needed.
    auto& picker = window.AddComponent<ImagePicker>();
    ui.imagePicker = picker;
    ui.backBtn = *page.back;
    ui.userTokensTxt = BalanceLabel(page);
    auto& columns = kit::TwoColumns(window, page);
    auto& body = kit::ColumnGroup(columns, page, "Profile", false);

    // The header: the picture, and beside it the name and the picture's two actions.
    auto& card = kit::Card(body, "ProfileCard");
    auto& header = kit::Row(card.transform(), "Header", 132, 20);
    auto& pic = kit::Picture(header.transform(), "ProfilePicture", {132, 132});
    pic.texture = AvatarPlaceholder();
    ui.profilePicImg = pic;
    auto& side = UiFactory::CreateObject(header.transform(), "Side");
    auto& sideLayout = side.AddComponent<engine::ui::VerticalLayoutGroup>();
    // Heights are controlled but not stretched, so the name and the two links keep the 44 units
    // each is given below. Together they make 3 * 44 = 132, the height of the picture and the
    // header; changing one of these numbers means adjusting the others.
    sideLayout.childControlWidth = sideLayout.childControlHeight = true;
    sideLayout.childForceExpandWidth = true;
    sideLayout.childForceExpandHeight = false;
    sideLayout.childAlignment = TextAnchor::MiddleLeft;
    kit::SetFlexibleWidth(side);
    auto& name = kit::Heading(side.transform(), "UserName", "", TextAnchor::MiddleLeft);
    kit::SetHeight(name.gameObject(), 44);
    ui.userNameLabel = name;
    // Makes one link-style button under the name. Its text is moved to the left so that it lines
    // up with the name above, and the search includes inactive children.
    const auto action = [&](const std::string& objName, const std::string& caption) -> ShellButton& {
        auto& b = kit::Button(side.transform(), objName, caption, kit::ButtonStyle::Link);
        kit::SetHeight(b.gameObject(), 44);
        if (auto* t = b.gameObject().GetComponentInChildren<engine::ui::Text>(true)) t->alignment = TextAnchor::MiddleLeft;
        return b;
    };
    ui.profilePicBtn = action("ChangePhotoButton", "Change photo");
    ui.removePicBtn = action("RemovePhotoButton", "Remove photo");

    ui.saveAcctBtn = kit::Button(body, "SaveAccountButton", "Save Your Account");
    auto& actions = kit::ColumnGroup(columns, page, "Actions", true);
    ui.editAccountBtn = kit::Button(actions, "EditProfileButton", "Edit Profile", kit::ButtonStyle::Secondary);
    ui.linkAccountBtn = kit::Button(actions, "LinkAccountButton", "Link Account", kit::ButtonStyle::Secondary);
    ui.updatePasswordBtn =
        kit::Button(actions, "ChangePasswordButton", "Change Password", kit::ButtonStyle::Secondary);
    ui.withdrawBtn = kit::Button(actions, "WithdrawButton", "Withdraw Winnings", kit::ButtonStyle::Secondary);
    // The terms and the way out, side by side at the end.
    auto& session = kit::ColumnGroup(columns, page, "Session", false);
    auto& sessionRow = kit::Row(session, "Row", kit::kButtonHeight);
    ui.termsBtn = kit::Button(sessionRow.transform(), "TermsButton", "Terms & Privacy", kit::ButtonStyle::Link);
    kit::SetFlexibleWidth(ui.termsBtn->gameObject());
    ui.loginBtn = kit::Button(sessionRow.transform(), "LoginButton", "Log In", kit::ButtonStyle::Secondary);
    kit::SetFlexibleWidth(ui.loginBtn->gameObject());
    // The row opens with the terms and Log Out. Log In already has its reference and flexible
    // width, so it takes its share of the row as soon as it is activated.
    ui.loginBtn->gameObject().SetActive(false);
    ui.logoutBtn = kit::Button(sessionRow.transform(), "LogoutButton", "Log Out", kit::ButtonStyle::Danger);
    kit::SetFlexibleWidth(ui.logoutBtn->gameObject());

    // Where the player names the picture's file when the desktop has no gallery dialog: a small
    // dialog over the window.
    auto& dim = UiFactory::CreatePanel(window.transform(), "PicturePathPanel", engine::Color(0, 0, 0, 0.6f), false);
    kit::Rect(dim.gameObject()).Stretch();
    picker.pathPanel = dim.gameObject();
    auto& dialog = kit::Card(dim.transform(), "Dialog", kit::kTitleBar);
    // Centred with a fixed width of 460. The height of 0 is just a start value: the size fitter
    // added next sets it from the content, so the dialog grows when the message gets text.
    kit::Rect(dialog).Place({0.5f, 0.5f}, {0, 0}, {460, 0});
    dialog.AddComponent<engine::ui::ContentSizeFitter>().verticalFit =
        engine::ui::ContentSizeFitter::FitMode::PreferredSize;
    auto& dt = dialog.transform();
    picker.pathTitleTxt = kit::Heading(dt, "Title", "Select your profile photo");
    kit::Paragraph(dt, "Hint", "Enter the path of a PNG or JPEG picture.", TextAnchor::UpperCenter,
                   kit::kSmallSize);
    // The path is placeholder text that shows the expected form, not a value that would be loaded
    // if the player typed nothing.
    picker.pathField = kit::Field(dt, "PathField", "/home/me/Pictures/photo.png");
    picker.pathMessageTxt = kit::Paragraph(dt, "Message", "", TextAnchor::UpperCenter, kit::kSmallSize, kit::kDanger);
    auto& pathButtons = kit::Row(dt, "Buttons", kit::kButtonHeight);
    auto& cancel = kit::Button(pathButtons.transform(), "CancelButton", "Cancel", kit::ButtonStyle::Secondary);
    kit::SetFlexibleWidth(cancel.gameObject());
    picker.cancelBtn = cancel;
    auto& choose = kit::Button(pathButtons.transform(), "ChooseButton", "Use picture");
    kit::SetFlexibleWidth(choose.gameObject());
    picker.chooseBtn = choose;
    // Hidden last, once all its controls are built and referenced. The picker keeps its reference
    // to the panel and can activate it later.
    dim.gameObject().SetActive(false);
}

// Two references here are easy to mix up: saveBtn is the button directly under the name field,
// saveAccountBtn the one among the further actions. Both have the same type, so swapping them
// would still compile.
void BuildEditProfile(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto page = kit::BuildPage(window, "Edit Profile");
    auto& ui = window.AddComponent<EditProfileWindowUI>();
    ui.backBtn = *page.back;
    ui.userTokensTxt = BalanceLabel(page);
    auto& columns = kit::TwoColumns(window, page);
    auto& name = kit::ColumnGroup(columns, page, "Name", false);
    kit::Label(name, "NameLabel", "NAME");
    ui.nameField = kit::Field(name, "NameField", "Your name");
    ui.saveBtn = kit::Button(name, "SaveButton", "Save");
    auto& more = kit::ColumnGroup(columns, page, "More", true);
    ui.updatePasswordBtn =
        kit::Button(more, "ChangePasswordButton", "Change Password", kit::ButtonStyle::Secondary);
    ui.linkFBBtn = kit::Button(more, "LinkFacebookButton", "Link Facebook", kit::ButtonStyle::Facebook);
    ui.saveAccountBtn = kit::Button(more, "SaveAccountButton", "Save Your Account", kit::ButtonStyle::Secondary);
    ui.logoutBtn = kit::Button(more, "LogoutButton", "Log Out", kit::ButtonStyle::Danger);
}

void BuildUpdatePassword(engine::GameObject& window, const PlatformCanvasLayout&) {
    // A window held sideways has no room for captions above the fields: their placeholders
    // name them.
    auto& captions = window.AddComponent<ShowWhenTall>();
    // This window puts its rows straight into the page body instead of two columns. The height
    // watcher above has to exist first, because each PasswordRow call adds its caption to it.
    auto page = kit::BuildPage(window, "Change Password");
    auto& ui = window.AddComponent<UpdatePasswordWindowUI>();
    ui.backBtn = *page.back;
    ui.userTokensTxt = BalanceLabel(page);
    auto& body = page.body->transform();
    ui.oldPasswordField =
        PasswordRow(body, "OldPassword", "CURRENT PASSWORD", "Current password", ui.showCurrentPasswordBtn, captions);
    ui.newPasswordField = PasswordRow(body, "NewPassword", "NEW PASSWORD", "New password", ui.showNewPasswordBtn, captions);
    ui.newPasswordConfirmField = PasswordRow(body, "ConfirmPassword", "CONFIRM NEW PASSWORD",
                                             "New password again", ui.showConfirmPasswordBtn, captions);
    // This is wording alone: nothing in this builder enforces the length or the difference, so a
    // change to the password rule must be repeated in this text.
    kit::Paragraph(body, "Hint", "At least 8 characters, and not your current password.", TextAnchor::UpperLeft,
                   kit::kSmallSize, kit::kFaintText);
    ui.savePasswordBtn = kit::Button(body, "SaveButton", "Save Password");
}

// A statistic: its value above its caption.
ShellText& Stat(engine::Transform& row, const std::string& name, const std::string& caption,
                engine::Ref<ShellText>* captionOut = nullptr) {
    // The flexible width lets the statistics share their row. The fixed heights add up to 40 + 4 +
    // 26 = 70, which fits the row of 74 they are placed in; a larger value or caption needs a
    // taller row.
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
    value.syncColor = true;
    auto& label = kit::Paragraph(col.transform(), "Caption", caption, TextAnchor::UpperCenter, kit::kSmallSize);
    kit::SetHeight(label.gameObject(), 26);
    // Optional: a caller that wants to reword the caption later passes a reference to fill, and
    // the others leave it null.
    if (captionOut) *captionOut = label;
    return value;
}

// One object carries two components: the ShellButton, handed out through `button`, and the
// CustomButton with the selected and deselected look, which is returned. The caller stores both.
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
    // The line lies on top of the tab's area, so it must not catch the pointer, or a click on it
    // would miss the button.
    line.raycastTarget = false;
    // The anchors span 70 percent of the tab's width, and the zero width in sizeDelta adds nothing
    // to that: on a tab 200 wide the line runs from 30 to 170. With the pivot at the bottom it is
    // 4 high and starts 2 above the lower edge.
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
    // The name, after the country's flag once one arrives.
    auto& nameRow = kit::Row(body, "NameRow", 44);
    auto& flag = kit::Picture(nameRow.transform(), "Flag", {40, 28});
    flag.gameObject().SetActive(false);
    ui.countryFlagImg = flag;
    auto& name = kit::Heading(nameRow.transform(), "UserName", "");
    kit::SetFlexibleWidth(name.gameObject());
    ui.userNameTxt = name;

    auto& tabs = kit::Row(body, "Tabs", 56);
    ui.tournamentsBtn = Tab(tabs.transform(), "TournamentsTab", "TOURNAMENTS", ui.tournamentsTab);
    ui.practiceBtn = Tab(tabs.transform(), "PracticeTab", "PRACTICE", ui.practiceTab);
    // The starting look has to agree with the component's gameType, which begins as PAYED, the
    // type TournamentBtn_OnClick selects. These calls come after Tab has filled in the text,
    // colours and underline.
    ui.tournamentsBtn->SelectBtn();
    ui.practiceBtn->DeselectBtn();

    auto& stats = kit::Card(body, "Stats");
    auto& statRow = kit::Row(stats.transform(), "Row", 74);
    ui.profileWinCount = Stat(statRow.transform(), "Wins", "Wins");
    // The one statistic whose caption is kept as well, so that the component can reword
    // "Tournaments" while the other two captions stay fixed.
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
    // The holder is both the layout that stacks the rows 8 apart and the object that carries the
    // ListBox, so the list's items are placed under the list's own object.
    list.listItemsHolder = holder;
    ui.listBox = list;
    // Placed after the holder and not inside it, so it doesn't count as one of the list's items.
    // It starts visible, since the list starts empty.
    ui.noScoresTxt = kit::Paragraph(body, "NoScores", "No scores yet.", TextAnchor::UpperLeft);

    // The pattern hangs under the window, outside the list's holder, so it stays apart from the
    // score rows. Date and score have fixed widths of 130 and 110, which lines their columns up
    // from row to row, and the name takes what is left.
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

// Serves two windows. The options must be set before BuildPage, because they decide which title
// bar buttons exist: with `back` off and `close` on, page.close is the one to use here. The title
// is a first value that can be replaced through headerLabelTxt.
void BuildTextViewer(engine::GameObject& window, const PlatformCanvasLayout&) {
    kit::PageOptions options;
    options.back = false;
    options.close = true;
    auto page = kit::BuildPage(window, "Terms of Use", options);
    auto& ui = window.AddComponent<TermsOfUseAndRulesWindow>();
    ui.headerLabelTxt = *page.title;
    ui.backToGameBtn = *page.close;
    // The scroll area is looked up by name under the window, while page.body is the content the
    // lines go into. If no child is called "Body", scrollbarForText stays unset, so renaming that
    // object would silently lose the reference.
    if (auto* body = window.transform().Find("Body")) ui.scrollbarForText = body->gameObject().GetComponent<engine::ui::ScrollRect>();
    ui.contentHolderForText = *page.body;
    if (auto* g = page.body->GetComponent<engine::ui::VerticalLayoutGroup>()) g->spacing = 6;

    auto& line = UiFactory::CreateText(window.transform(), "LineTemplate", "", TermsOfUseAndRulesWindow::kLineFontSize,
                                       kit::kMutedText, TextAnchor::UpperLeft);
    // Markup inside a line is interpreted and not printed. Together with the wrapping set next, a
    // long paragraph stays within the width of the page as one text object.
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

// The builders have internal linkage, so this function is how they get out of this source file.
// Nothing is built here; the table just stores the functions under the window names. Assigning
// through the key replaces a builder already registered under that name.
void RegisterProfileWindows(WindowBuilders& builders) {
    builders["MyAccountWindow"] = BuildMyAccount;
    builders["EditProfileWindow"] = BuildEditProfile;
    builders["UpdatePasswordWindow"] = BuildUpdatePassword;
    builders["ViewProfileWindow"] = BuildViewProfile;
    // Both names share one builder, yet each window it is run on gets its own component, line
    // template and references.
    builders["TermsOfUseOrPrivacyWindow"] = BuildTextViewer;
    builders["RulesWindow"] = BuildTextViewer;
}

}  // namespace platform
