#include "platform/ui/shell/PlatformCanvas.h"

#include "platform/ui/shell/QuorvixUI.h"

namespace platform {
namespace {

template <class Container, size_t N>
Container& AddContainer(engine::GameObject& parent, const char* name, const char* const (&windowNames)[N],
                        bool withBackground) {
    auto& go = parent.AddChild(name);
    auto& c = go.AddComponent<Container>();
    if (withBackground) {
        auto& bg = go.AddChild("Background");
        bg.SetActive(false);
        c.background = bg;
    }
    for (const char* w : windowNames) {
        auto& win = go.AddChild(w);
        win.SetActive(false);
        c.windows.emplace_back(win);
    }
    return c;
}

template <class Container, size_t N>
void AddOverlays(Container& c, const char* const (&names)[N]) {
    for (const char* w : names) {
        auto& win = c.gameObject().AddChild(w);
        win.SetActive(false);
        c.overlays.emplace_back(win);
    }
}

ShellText& AddText(engine::GameObject& parent, const char* name) { return parent.AddChild(name).AddComponent<ShellText>(); }

ShellButton& AddButton(engine::GameObject& parent, const char* name, engine::Ref<ShellText>* caption) {
    auto& go = parent.AddChild(name);
    auto& b = go.AddComponent<ShellButton>();
    if (caption) *caption = AddText(go, "Text");
    return b;
}

}  // namespace

engine::GameObject& BuildPlatformCanvas(engine::GameObject& root, bool landscape) {
    root.AddComponent<PlatformCanvas>().layout.landscape = landscape;
    auto& ui = root.AddComponent<QuorvixUI>();

    auto& parent = root.AddChild("UIParent");
    parent.SetActive(false);
    ui.uiParent = parent;
    ui.onboardingTutorialUI =
        AddContainer<OnboardingTutorialScreenUI>(parent, "OnboardingTutorialScreen", OnboardingTutorialScreenUI::kWindows, false);
    auto& landing = AddContainer<LandingScreenUI>(parent, "LandingScreen", LandingScreenUI::kWindows, true);
    AddOverlays(landing, LandingScreenUI::kOverlays);
    ui.landingScreenUI = landing;
    auto& lobby = AddContainer<TournamentLobbyScreenUI>(parent, "TournamentLobbyScreen", TournamentLobbyScreenUI::kWindows, true);
    AddOverlays(lobby, TournamentLobbyScreenUI::kOverlays);
    ui.tournamentLobbyScreenUI = lobby;
    auto& success = parent.AddChild("BuyCoinsSuccessScreen");
    success.SetActive(false);
    ui.tokenPurchaseSuccessWindow = success;
    auto& freeTokens = parent.AddChild("FreeTokensPanel");
    freeTokens.SetActive(false);
    ui.freeTokensUI = freeTokens;

    // Dialogs come after the windows, so they are drawn above them; they are not under UIParent,
    // so a transport popup also shows while the game has the screen.
    auto& popupGo = root.AddChild("Popup");
    auto& popup = popupGo.AddComponent<PopupHandler>();
    popup.headingTxt = AddText(popupGo, "Heading");
    popup.messageTxt = AddText(popupGo, "Message");
    popup.okBtn = AddButton(popupGo, "OkButton", nullptr);
    popupGo.SetActive(false);
    ui.popupHandler = popup;

    auto& alertGo = root.AddChild("AlertDialog");
    auto& alert = alertGo.AddComponent<AlertDialogHandler>();
    alert.icon = alertGo.AddChild("Icon").AddComponent<ShellImage>();
    alert.headingTxt = AddText(alertGo, "Heading");
    alert.messageTxt = AddText(alertGo, "Message");
    alert.positiveBtn = AddButton(alertGo, "PositiveButton", &alert.positiveBtnTxt);
    alert.negativeBtn = AddButton(alertGo, "NegativeButton", &alert.negativeBtnTxt);
    alert.closeBtn = AddButton(alertGo, "CloseButton", nullptr);
    alertGo.SetActive(false);
    ui.alertDialogHandler = alert;

    auto& barGo = root.AddChild("LoadingBar");
    ui.loadingBar = barGo.AddComponent<LoadingBar>();
    barGo.SetActive(false);
    return root;
}

}  // namespace platform
