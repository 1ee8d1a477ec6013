#include "platform/ui/shell/PlatformCanvas.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Palette.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "platform/ui/shell/QuorvixUI.h"

#include <map>
#include <string>
#include <string_view>

namespace platform {
namespace {

using engine::ui::UiFactory;

// The one palette (engine/ui/Palette.h).
constexpr engine::Color kWindowColor = engine::ui::palette::kWindow;
constexpr engine::Color kBackgroundColor = engine::ui::palette::kBackground;
constexpr engine::Color kDialogColor = engine::ui::palette::kTitleBar;
constexpr engine::Color kTeal = engine::ui::palette::kAccent;

// Dereferences the component without a check, so the object must already carry a RectTransform. It
// is called here only on objects that UiFactory made.
engine::ui::RectTransform& Rect(engine::GameObject& go) {
    return *go.GetComponent<engine::ui::RectTransform>();
}

// What a player reads at the top of each window until its screen arrives.
std::string WindowTitle(std::string_view name) {
    // Built once, on the first call. The keys are views of string literals, which last as long as
    // the program, so no key can dangle.
    static const std::map<std::string_view, const char*> titles = {
        {"StartWindow", "Welcome to Quorvix"},
        {"HowQuorvixWindow", "How Quorvix works"},
        {"PrizesQuorvixWindow", "Real prizes"},
        {"DetailsQuorvixWindow", "Tournament details"},
        {"BoosterQuorvixWindow", "Score boosters"},
        {"LeaderboardQuorvixWindow", "Leaderboards"},
        {"TokensQuorvixWindow", "Free tokens"},
        {"RegisterNowQuorvixWindow", "Register now"},
        {"LandingWindow", "Sign in or register"},
        {"LoginWindow", "Log in"},
        {"RegistrationWindow", "Create your account"},
        {"RegistrationSuccessWindow", "Registration complete"},
        {"VerifyPhoneWindow", "Verify your phone"},
        {"TermsOfUseOrPrivacyWindow", "Terms and privacy"},
        {"TournamentLobbyWindow", "Tournaments"},
        {"MyAccountWindow", "My account"},
        {"EditProfileWindow", "Edit profile"},
        {"UpdatePasswordWindow", "Change password"},
        {"LeaderboardWindow", "Leaderboard"},
        {"SingleTournamentRankingAndHistoryWindow", "Rankings and history"},
        {"ViewProfileWindow", "Player profile"},
        {"RulesWindow", "Tournament rules"},
        {"StoreWindow", "Token store"},
        {"BuyCoinsSuccessScreen", "Purchase complete"},
        {"FreeTokensPanel", "Free tokens"},
        {"SingleTournamentLobbyWindow", "Tournament"},
        {"LevelSelectionWindow", "All tournaments"},
        {"TournamentPasswordWindow", "Private tournament"}};
    // A name without an entry is shown as it stands: "LoginWindow" gives "Log in", while a new
    // window missing from the table would have its object name as title.
    auto it = titles.find(name);
    return it != titles.end() ? it->second : std::string(name);
}

// A full-screen panel: a window or a container's background. A window also gets its title, a
// line saying its screen is not there yet, and a control that hands the screen back to the game.
// The control's action runs on the live canvas (copied with it, it captures nothing).
void BackToGame() {
    if (auto* ui = QuorvixUI::Instance()) ui->BackToGame();
}

// Holds the caller's builders by reference, so it must not outlive the BuildPlatformCanvas call
// that made it. The layout is a copy.
struct CanvasBuild {
    const WindowBuilders& builders;
    PlatformCanvasLayout layout;
};

// onBack is a plain function pointer, so a lambda that captures something will not compile here
// and no action can keep a pointer into the tree being built. It is used only by the placeholder:
// a window filled by a builder ignores it. The panel is returned active, and the callers switch it
// off.
engine::GameObject& AddScreen(const CanvasBuild& build, engine::GameObject& parent, const char* name,
                              engine::Color color, bool titled, void (*onBack)() = &BackToGame) {
    auto& panel = UiFactory::CreatePanel(parent.transform(), name, color, false);
    auto& go = panel.gameObject();
    Rect(go).Stretch();
    // The last test skips an empty std::function, which would throw when called. An untitled panel
    // never gets a builder, even if the map has one under its name. The builder runs after the
    // panel has been stretched and before the window joins its container's list.
    if (auto it = build.builders.find(std::string_view(name)); titled && it != build.builders.end() && it->second) {
        it->second(go, build.layout);
        return go;
    }
    if (titled) {
        auto& bar = UiFactory::CreatePanel(go.transform(), "TitleBar", kDialogColor, false);
        auto& barRect = Rect(bar.gameObject());
        // Both anchors lie on the parent's top edge and the pivot on the bar's own top, so the bar
        // spans the full width (extra width 0) and hangs 96 units down.
        barRect.SetAnchors({0, 1}, {1, 1});
        barRect.pivot = {0.5f, 1};
        barRect.anchoredPosition = {0, 0};
        barRect.sizeDelta = {0, 96};
        auto& title = UiFactory::CreateText(bar.transform(), "Title", WindowTitle(name), 34,
                                            engine::Color::white(), engine::ui::TextAnchor::MiddleCenter);
        title.fontStyle = engine::ui::FontStyle::Bold;
        Rect(title.gameObject()).Stretch(16, 0, 16, 0);
        auto& brand = UiFactory::CreateText(go.transform(), "Brand", "QUORVIX", 20, kTeal,
                                            engine::ui::TextAnchor::MiddleCenter);
        brand.fontStyle = engine::ui::FontStyle::Bold;
        // Placed 112 units down to clear the 96-unit title bar: even if that point is the middle
        // of the 28-unit line, its top is at 98.
        Rect(brand.gameObject()).Place({0.5f, 1}, {0, -112}, {400, 28});
        auto& note =
            UiFactory::CreateText(go.transform(), "Note", "This screen is on its way.", 24,
                                  engine::Color::Hex(0xB8C0D6), engine::ui::TextAnchor::MiddleCenter);
        Rect(note.gameObject()).Place({0.5f, 0.5f}, {0, 40}, {460, 80});
        // QuorvixUI::Back looks up a direct child of the window by this name and clicks its
        // ShellButton, so the Escape key runs the same action as a tap. Renaming the object breaks
        // that link.
        auto& back = UiFactory::CreateButton(go.transform(), "BackToGame", "BACK TO GAME");
        Rect(back.gameObject()).Place({0.5f, 0}, {0, 90}, {320, 84});
        if (auto* img = back.gameObject().GetComponent<engine::ui::Image>()) img->color = kTeal;
        if (auto* t = back.gameObject().GetComponentInChildren<engine::ui::Text>()) {
            t->fontSize = 30;
            t->fontStyle = engine::ui::FontStyle::Bold;
            t->color = engine::Color::white();
        }
        back.gameObject().AddComponent<ShellButton>().AddListener(onBack);
    }
    return go;
}

// Makes an empty text with a ShellText on the same object. Callers keep or fill the returned
// ShellText, and the four numbers are the insets from the parent's edges.
ShellText& AddText(engine::GameObject& parent, const char* name, float size, engine::ui::TextAnchor anchor,
                   float left, float bottom, float right, float top) {
    auto& t = UiFactory::CreateText(parent.transform(), name, "", size, engine::Color::white(), anchor);
    Rect(t.gameObject()).Stretch(left, bottom, right, top);
    return t.gameObject().AddComponent<ShellText>();
}

// A button whose taps reach the ShellButton on the same object; its caption is a ShellText.
ShellButton& AddButton(engine::GameObject& parent, const char* name, const char* label,
                       engine::Vector2 position, engine::Ref<ShellText>* caption) {
    auto& b = UiFactory::CreateButton(parent.transform(), name, label);
    auto& go = b.gameObject();
    auto& rt = Rect(go);
    rt.anchorMin = rt.anchorMax = {0.5f, 0.0f};
    rt.anchoredPosition = position;
    // The screen kit's button: filled accent, a white bold caption on one line.
    rt.sizeDelta = {220, 64};
    if (auto* img = go.GetComponent<engine::ui::Image>()) img->color = kTeal;
    if (auto* text = go.GetComponentInChildren<engine::ui::Text>(true)) {
        text->fontSize = 24;
        text->fontStyle = engine::ui::FontStyle::Bold;
        text->color = engine::Color::white();
    }
    if (caption)
        if (auto* text = go.GetComponentInChildren<engine::ui::Text>(true)) {
            auto& shell = text->gameObject().AddComponent<ShellText>();
            shell.text = label;
            *caption = shell;
        }
    return go.AddComponent<ShellButton>();
}

// N is deduced from the container's own name list, so adding a window means adding a name there.
// The background is made before the windows and so lies under them. The container object itself
// stays active; what shows is decided by switching its windows.
template <class Container, size_t N>
Container& AddContainer(const CanvasBuild& build, engine::GameObject& parent, const char* name, const char* const (&windowNames)[N],
                        bool withBackground) {
    auto& go = UiFactory::CreateObject(parent.transform(), name);
    Rect(go).Stretch();
    auto& c = go.AddComponent<Container>();
    if (withBackground) {
        auto& bg = AddScreen(build, go, "Background", kBackgroundColor, false);
        bg.SetActive(false);
        c.background = bg;
    }
    // The list is filled in the order of the names, so c.windows[i] is the window called
    // windowNames[i].
    for (const char* w : windowNames) {
        auto& win = AddScreen(build, go, w, kWindowColor, true);
        win.SetActive(false);
        c.windows.emplace_back(win);
    }
    return c;
}

// Must run after AddContainer for the same container: the overlays become later siblings and are
// therefore drawn above its ordinary windows. They go into a list of their own, which
// QuorvixUI::Back searches as well.
template <class Container, size_t N>
void AddOverlays(const CanvasBuild& build, Container& c, const char* const (&names)[N]) {
    for (const char* w : names) {
        auto& win = AddScreen(build, c.gameObject(), w, kWindowColor, true);
        win.SetActive(false);
        c.overlays.emplace_back(win);
    }
}

// A centred dialog panel with a dimmed full-screen backdrop that takes the taps behind it.
engine::GameObject& AddDialog(engine::GameObject& root, const char* name, engine::Vector2 size) {
    // The backdrop is the object returned, so switching it off hides the panel with it. Callers
    // reach the panel by its name, "Panel".
    auto& dim = UiFactory::CreatePanel(root.transform(), name, engine::Color(0, 0, 0, 0.55f), false);
    Rect(dim.gameObject()).Stretch();
    auto& panel = UiFactory::CreatePanel(dim.transform(), "Panel", kDialogColor, true);
    Rect(panel.gameObject()).sizeDelta = size;
    return dim.gameObject();
}

}  // namespace

engine::GameObject& BuildPlatformCanvas(engine::GameObject& root, bool landscape,
                                        const WindowBuilders& builders) {
    PlatformCanvasLayout layout{landscape};
    const CanvasBuild build{builders, layout};
    if (!root.GetComponent<engine::ui::RectTransform>()) root.AddComponent<engine::ui::RectTransform>();
    auto& canvas = root.AddComponent<engine::ui::Canvas>();
    canvas.sortOrder = 100;  // above the game's own screens
    canvas.referenceResolution = {static_cast<float>(layout.referenceWidth()),
                                  static_cast<float>(layout.referenceHeight())};
    // Scaled by the window's geometric mean: the template chosen by the configuration stays
    // legible and unclipped when the window has the other orientation (a desktop window turned
    // or resized), where matching the width alone would make a portrait canvas too tall to fit.
    canvas.matchWidthOrHeight = 0.5f;
    // Laid out above the banner when one shows (the windows hide it while they are open).
    canvas.avoidScreenStrips = true;
    root.AddComponent<PlatformCanvas>().layout = layout;
    auto& ui = root.AddComponent<QuorvixUI>();
    ui.tealColor = kTeal;
    ui.eventSystemTemplate = engine::Template::Create("EventSystem");
    ui.eventSystemTemplate->root().AddComponent<engine::ui::EventSystem>();

    auto& parent = UiFactory::CreateObject(root.transform(), "UIParent");
    Rect(parent).Stretch();
    parent.SetActive(false);
    ui.uiParent = parent;
    ui.onboardingTutorialUI = AddContainer<OnboardingTutorialScreenUI>(
        build, parent, "OnboardingTutorialScreen", OnboardingTutorialScreenUI::kWindows, false);
    auto& lobby = AddContainer<TournamentLobbyScreenUI>(build, parent, "TournamentLobbyScreen",
                                                        TournamentLobbyScreenUI::kWindows, true);
    AddOverlays(build, lobby, TournamentLobbyScreenUI::kOverlays);
    ui.tournamentLobbyScreenUI = lobby;
    // After the lobby, so drawn above it: the account windows open over the lobby (sign-up from
    // an entry dialog, the registration success window over the lobby it leads to).
    auto& landing = AddContainer<LandingScreenUI>(build, parent, "LandingScreen", LandingScreenUI::kWindows, true);
    AddOverlays(build, landing, LandingScreenUI::kOverlays);
    ui.landingScreenUI = landing;
    // These two are not in a container, so leaving the platform does not hide them: their controls
    // close them first, or they would be back the next time the platform opens.
    auto& success = AddScreen(build, parent, "BuyCoinsSuccessScreen", kWindowColor, true, [] {
        if (auto* ui = QuorvixUI::Instance()) {
            ui->HideBuyCoinsSuccessScreen();
            ui->BackToGame();
        }
    });
    success.SetActive(false);
    ui.tokenPurchaseSuccessWindow = success;
    auto& freeTokens = AddScreen(build, parent, "FreeTokensPanel", kWindowColor, true, [] {
        if (auto* ui = QuorvixUI::Instance()) {
            if (auto* panel = ui->freeTokensUI.get()) panel->SetActive(false);
            ui->BackToGame();
        }
    });
    freeTokens.SetActive(false);
    ui.freeTokensUI = freeTokens;

    // The dialogs come after the windows, so they are drawn above them, and sit outside UIParent,
    // so a transport popup also shows while the game has the screen.
    const engine::Vector2 dialogSize = landscape ? engine::Vector2{560, 300} : engine::Vector2{460, 340};
    auto& popupGo = AddDialog(root, "Popup", dialogSize);
    auto& popupPanel = *popupGo.transform().Find("Panel");
    auto& popup = popupGo.AddComponent<PopupHandler>();
    popup.headingTxt =
        AddText(popupPanel.gameObject(), "Heading", 28, engine::ui::TextAnchor::UpperCenter, 20, 0, 20, 20);
    popup.messageTxt =
        AddText(popupPanel.gameObject(), "Message", 22, engine::ui::TextAnchor::MiddleCenter, 24, 90, 24, 70);
    popup.okBtn = AddButton(popupPanel.gameObject(), "OkButton", "OK", {0, 50}, nullptr);
    popupGo.SetActive(false);
    ui.popupHandler = popup;

    auto& alertGo = AddDialog(root, "AlertDialog", dialogSize + engine::Vector2{0, 80});
    auto& alertPanel = alertGo.transform().Find("Panel")->gameObject();
    auto& alert = alertGo.AddComponent<AlertDialogHandler>();
    auto& iconImage = UiFactory::CreatePanel(alertPanel.transform(), "Icon", engine::Color::white(), false);
    auto& iconRect = Rect(iconImage.gameObject());
    iconRect.anchorMin = iconRect.anchorMax = {0.5f, 1.0f};
    iconRect.anchoredPosition = {0, -56};
    iconRect.sizeDelta = {64, 64};
    alert.icon = iconImage.gameObject().AddComponent<ShellImage>();
    alert.headingTxt =
        AddText(alertPanel, "Heading", 28, engine::ui::TextAnchor::UpperCenter, 20, 0, 20, 100);
    alert.messageTxt =
        AddText(alertPanel, "Message", 21, engine::ui::TextAnchor::MiddleCenter, 24, 100, 24, 140);
    alert.positiveBtn = AddButton(alertPanel, "PositiveButton", "", {0, 56}, &alert.positiveBtnTxt);
    alert.negativeBtn = AddButton(alertPanel, "NegativeButton", "", {0, 56}, &alert.negativeBtnTxt);
    alert.closeBtn = AddButton(alertPanel, "CloseButton", "X", {0, 0}, nullptr);
    if (auto* closeRect = alert.closeBtn->gameObject().GetComponent<engine::ui::RectTransform>()) {
        closeRect->anchorMin = closeRect->anchorMax = {1.0f, 1.0f};
        closeRect->anchoredPosition = {-36, -36};
        closeRect->sizeDelta = {48, 48};
    }
    // The close cross is a plain glyph on the panel, as in the kit's title bars.
    if (auto* img = alert.closeBtn->gameObject().GetComponent<engine::ui::Image>()) img->color = engine::Color::clear();
    alertGo.SetActive(false);
    ui.alertDialogHandler = alert;

    auto& barGo = AddDialog(root, "LoadingBar", {260, 120});
    auto& barPanel = barGo.transform().Find("Panel")->gameObject();
    AddText(barPanel, "Label", 24, engine::ui::TextAnchor::MiddleCenter, 0, 0, 0, 0).text = "Loading...";
    ui.loadingBar = barGo.AddComponent<LoadingBar>();
    barGo.SetActive(false);
    return root;
}

}  // namespace platform
