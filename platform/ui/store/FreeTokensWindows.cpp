/*
 * Runs the panel where a player earns free tokens and builds its window from kit parts. The
 * builder attaches the component and hands it the buttons and texts; Awake then connects the taps,
 * and enabling the panel shows the balance, follows later changes and, if no video reward is known
 * yet, asks the web service for one. Rewards and the balance come from outside: the panel opens
 * the video or the offerwall through the ads manager and shows what it is told.
 */
#include "platform/ui/store/FreeTokensUI.h"

#include "engine/core/Log.h"
#include "platform/ads/AdsManager.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/KitLayouts.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/shell/ShellCalls.h"
#include "platform/ui/store/StoreWindows.h"

namespace platform {
namespace {
// Set in Awake and cleared in OnDestroy, so a panel that is merely hidden is still returned by
// Instance().
FreeTokensUI* g_panel = nullptr;
}

FreeTokensUI* FreeTokensUI::Instance() {
    return g_panel;
}

void FreeTokensUI::Awake() {
    g_panel = this;
    // The listeners capture a Ref and resolve it at the tap, so a tap that finds the panel gone
    // does nothing.
    engine::Ref<FreeTokensUI> self(this);
    if (auto* b = watchVideoBtn.get())
        b->AddListener([self] {
            if (auto* s = self.get()) s->ShowVideoAdForFreeTokens();
        });
    if (auto* b = offerwallBtn.get())
        b->AddListener([self] {
            if (auto* s = self.get()) s->OpenOfferWall();
        });
    if (auto* b = closeBtn.get())
        b->AddListener([self] {
            if (auto* s = self.get()) s->ShowFreeTokensPanel(false);
        });
}

void FreeTokensUI::OnDestroy() {
    // The check matters when a newer panel has already taken the slot: destroying the older one
    // must not clear it.
    if (g_panel == this) g_panel = nullptr;
}

void FreeTokensUI::OnEnable() {
    UpdateCreditUI();
    // The handle has to be kept, because OnDisable needs it to end this subscription; without
    // that, each reopening would add another.
    balanceHandler_ = kit::FollowBalance(this);
    engine::Ref<FreeTokensUI> self(this);
    // Opened before the lobby passed what a video brings: ask the server once.
    if (!hasTokenCount)
        if (auto* ws = QuorvixWebService::Instance())
            ws->GetFreeTokensCount(
                [self](const GetFreeTokensCountResponse& reply) {
                    // The reply arrives later, so both conditions are tested again: the panel may
                    // be gone, and a count passed in the meantime wins over this one. A failed
                    // reply leaves the text as it was.
                    auto* s = self.get();
                    if (s && !s->hasTokenCount && reply.IsSuccess() && reply.data) s->ShowVideoReward(reply.data->tokens);
                },
                [](const std::string&) {});
}

void FreeTokensUI::OnDisable() {
    kit::StopFollowingBalance(balanceHandler_);
}

void FreeTokensUI::ShowFreeTokensPanel(bool _Show) {
    gameObject().SetActive(_Show);
}

// The ads manager gets the raw number and the label the formatted one, so both come from the same
// value. Without an ads manager the label is still updated.
void FreeTokensUI::ShowVideoReward(float tokens) {
    if (auto* ads = AdsManager::Instance()) ads->SetRewardedVideoReward(tokens);
    UpdateTokensGotGet(QuorvixUtils::FormatGeneral(tokens));
}

void FreeTokensUI::UpdateTokensGotGet(const std::string& _TokensToGet) {
    // Set even when the text element is missing, since it records that a count is known and so
    // stops OnEnable from asking the server again.
    hasTokenCount = true;
    if (auto* t = m_TokensCountToAdd.get()) t->text = "X " + _TokensToGet;
}

void FreeTokensUI::UpdateCreditUI() {
    kit::SetText(userTokensTxt, kit::BalanceText());
}

void FreeTokensUI::ShowVideoAdForFreeTokens() {
    auto* ads = AdsManager::Instance();
    if (!ads) {
        engine::Log::Warning("FreeTokensUI: no ads manager");
        return;
    }
    // Sent before the video is requested, so it counts taps that reached the ads manager, not
    // videos watched to the end.
    ads->SendAttributionEvent("VideoAdForFreeTokens");
    // Only a rewarded view pays, and only the mediation service reports one to the game server
    // (the own server's full-screen ads are not rewarded): the tagged video, whose payout reloads
    // the balance.
    ads->ShowRewardedVideo(
        [] {
            // The manager is looked up again when the callback runs instead of capturing `ads`,
            // which might no longer be valid by then.
            if (auto* m = AdsManager::Instance()) m->ReloadCredits();
        },
        true);
}

void FreeTokensUI::OpenOfferWall() {
    if (auto* ads = AdsManager::Instance()) ads->OpenMediationOfferwall();
}

void FreeTokensUI::RemapReferences(const engine::CloneMap& map) {
    // A cloned panel must point at its own texts and buttons; a reference added to the class has
    // to be added here too.
    map.RemapAll(m_TokensCountToAdd, userTokensTxt, watchVideoBtn, offerwallBtn, closeBtn);
}

// ---- the window ----

namespace {

void BuildFreeTokensPanel(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto page = kit::BuildPage(window, "Free tokens", {.back = false, .close = true, .scroll = true});
    auto& ui = window.AddComponent<FreeTokensUI>();
    ui.closeBtn = *page.close;
    // Sideways the video goes left, the balance and the offers right: both ways to earn show.
    auto& columns = kit::TwoColumns(window, page);

    auto& balance = kit::Card(kit::ColumnGroup(columns, page, "Tokens", true), "Balance");
    kit::Label(balance.transform(), "Caption", "YOUR TOKENS");
    auto& amount = kit::Title(balance.transform(), "Tokens", "0");
    amount.color = kit::kGold;
    amount.syncColor = true;
    ui.userTokensTxt = amount;

    auto& video = kit::Card(kit::ColumnGroup(columns, page, "Earn", false), "Video");
    kit::Heading(video.transform(), "Heading", "Watch a video");
    kit::Paragraph(video.transform(), "Text", "Watch a short video to the end and earn free tokens.");
    // Empty until UpdateTokensGotGet fills it: a count of "5" shows as "X 5".
    auto& reward = kit::Heading(video.transform(), "Reward", "");
    reward.color = kit::kGold;
    reward.syncColor = true;
    ui.m_TokensCountToAdd = reward;
    ui.watchVideoBtn = kit::Button(video.transform(), "WatchVideo", "WATCH VIDEO", kit::ButtonStyle::Primary);

    auto& offers = kit::Card(kit::ColumnGroup(columns, page, "More", true), "Offers");
    kit::Heading(offers.transform(), "Heading", "Complete offers");
    kit::Paragraph(offers.transform(), "Text", "Try apps and games from our partners for more tokens.");
    ui.offerwallBtn = kit::Button(offers.transform(), "Offerwall", "OPEN OFFERWALL", kit::ButtonStyle::Secondary);

    kit::Paragraph(kit::ColumnGroup(columns, page, "Notes", false), "Note",
                   "Tokens are added to your balance once the video or offer is complete.",
                   engine::ui::TextAnchor::UpperCenter, kit::kSmallSize, kit::kFaintText);
}

}  // namespace

void RegisterFreeTokensWindows(WindowBuilders& builders) {
    builders["FreeTokensPanel"] = &BuildFreeTokensPanel;
}

}  // namespace platform
