#include "platform/ui/tournaments/TournamentLobby.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "platform/ads/AdsManager.h"
#include "platform/facade/PlatformServices.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixNativeWrapper.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/store/FreeTokensUI.h"
#include "platform/ui/tournaments/LeaderboardScreens.h"

#include <cmath>
#include <exception>

namespace platform {

namespace {

constexpr const char* kJoinFailed = "OOPS! Something went wrong. Please try later.";

void ShowJoinFailure(const std::exception& e) {
    engine::Log::Error("Joining the tournament failed: {}", e.what());
    if (auto* ui = QuorvixUI::Instance()) ui->ShowPopup("ERROR", kJoinFailed);
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (auto* g = go.get()) g->SetActive(active);
}

void SetText(const engine::Ref<ShellText>& t, const std::string& text) {
    if (auto* s = t.get()) s->text = text;
}

// The unit icon of a label: its first child.
void SetIcon(const engine::Ref<ShellText>& t, bool shown) {
    if (auto* s = t.get(); s && s->transform().childCount() > 0)
        s->transform().GetChild(0).gameObject().SetActive(shown);
}

void HideChildren(const engine::Ref<ShellText>& t) {
    if (auto* s = t.get())
        for (int i = 0; i < s->transform().childCount(); ++i) s->transform().GetChild(i).gameObject().SetActive(false);
}

using kit::Bind;

std::shared_ptr<engine::render::Texture> GameTextureOrOwn() {
    auto* ui = QuorvixUI::Instance();
    if (ui && ui->GameTexture()) return ui->GameTexture();
    return GamePicture();
}

std::string Ordinal(int n) {
    const int tens = n % 100;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

}  // namespace

std::string FormatTokens(float tokens) {
    return QuorvixUtils::FormatGeneral(tokens);
}

void IconInset::LateUpdate() {
    auto* rt = GetComponent<engine::ui::RectTransform>();
    if (!rt) return;
    const bool icon = transform().childCount() > 0 && transform().GetChild(0).gameObject().activeSelf();
    // The rect keeps its right edge: the left edge moves by the inset.
    const float left = icon ? inset : 0;
    const float right = rt->offsetMax().x;
    rt->SetOffsets({left, rt->offsetMin().y}, {right, rt->offsetMax().y});
}

// ---- the card row ----

int TournamentPager::targetPanel() const {
    auto* l = list.get();
    return l ? l->currentIndex : 0;
}

int TournamentPager::count() const {
    auto* l = list.get();
    auto* holder = l ? l->GetItem() : nullptr;
    return holder ? holder->transform().childCount() : 0;
}

engine::GameObject* TournamentPager::Card(int index) const {
    auto* l = list.get();
    return l ? l->GetItem(index) : nullptr;
}

void TournamentPager::AddCard(engine::GameObject& card) {
    if (auto* l = list.get()) l->AddItem(card);
}

void TournamentPager::Pages() {
    auto* l = list.get();
    if (!l) return;
    const int n = count();
    l->SetUpForScreenCount(n);
    l->LerpH = false;
    l->currentIndex = 0;
    if (auto* d = dots.get()) {
        for (int i = d->transform().childCount() - 1; i >= 0; --i) {
            auto& dot = d->transform().GetChild(i).gameObject();
            dot.SetActive(false);
            dot.transform().SetParent(nullptr, false);
            engine::Destroy(dot);
        }
        for (int i = 0; i < n && n > 1; ++i) {
            auto& dot = engine::ui::UiFactory::CreatePanel(d->transform(), "Dot" + std::to_string(i), kit::kOutline, false);
            dot.sprite = engine::ui::UiFactory::CircleSprite();
            dot.raycastTarget = false;
            kit::SetWidth(dot.gameObject(), 12);
            kit::SetHeight(dot.gameObject(), 12);
        }
    }
}

void TournamentPager::GoToPanel(int index, bool instant) {
    auto* l = list.get();
    if (!l || l->points.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(l->points.size()) - 1);
    l->currentIndex = index;
    l->targetH = l->points[index];
    if (instant) {
        l->LerpH = false;
        if (auto* p = position.get()) p->horizontalNormalizedPosition = l->targetH;
        if (auto* s = scrollRect.get()) s->SetHorizontalNormalizedPosition(l->targetH);
        Settled();
        return;
    }
    l->LerpH = true;
    settling_ = true;
}

void TournamentPager::Next() {
    GoToPanel(targetPanel() + 1);
}

void TournamentPager::Back() {
    GoToPanel(targetPanel() - 1);
}

void TournamentPager::Clear() {
    if (auto* l = list.get()) {
        l->ClearList();
        l->points.clear();
        l->currentIndex = 0;
        l->LerpH = false;
    }
    if (auto* d = dots.get())
        for (int i = d->transform().childCount() - 1; i >= 0; --i) {
            auto& dot = d->transform().GetChild(i).gameObject();
            dot.SetActive(false);
            dot.transform().SetParent(nullptr, false);
            engine::Destroy(dot);
        }
    settling_ = false;
}

void TournamentPager::OnBeginDrag(engine::ui::PointerEventData&) {
    if (auto* l = list.get()) l->OnDrag();
    settling_ = false;
}

void TournamentPager::OnEndDrag(engine::ui::PointerEventData&) {
    auto* l = list.get();
    auto* s = scrollRect.get();
    if (!l || !s) return;
    if (auto* p = position.get()) p->horizontalNormalizedPosition = s->horizontalNormalizedPosition();
    s->StopMovement();
    l->DragEnd();
    settling_ = true;
}

void TournamentPager::Settled() {
    settling_ = false;
    if (auto* lb = lobby.get()) lb->ScrollViewDidFinishScrollingOnIndex();
}

void TournamentPager::LateUpdate() {
    auto* l = list.get();
    auto* s = scrollRect.get();
    auto* p = position.get();
    if (!l || !s || !p) return;
    // Each card is as wide as the view.
    if (auto* view = s->viewport.get() ? s->viewport.get() : GetComponent<engine::ui::RectTransform>()) {
        const float width = view->rect().width;
        for (int i = 0; i < count(); ++i)
            if (auto* card = Card(i)) {
                auto* e = card->GetComponent<engine::ui::LayoutElement>();
                if (!e || std::fabs(e->preferredWidth - width) > 0.5f) kit::SetWidth(*card, width);
            }
    }
    if (s->dragging())
        p->horizontalNormalizedPosition = s->horizontalNormalizedPosition();
    else if (count() > 1 && std::fabs(s->horizontalNormalizedPosition() - p->horizontalNormalizedPosition) > 1e-4f)
        s->SetHorizontalNormalizedPosition(p->horizontalNormalizedPosition);
    if (settling_ && !l->LerpH) {
        p->horizontalNormalizedPosition = l->targetH;
        s->SetHorizontalNormalizedPosition(l->targetH);
        Settled();
    }
    if (auto* d = dots.get())
        for (int i = 0; i < d->transform().childCount(); ++i)
            if (auto* img = d->transform().GetChild(i).gameObject().GetComponent<engine::ui::Image>())
                img->color = i == l->currentIndex ? kit::kAccent : kit::kOutline;
}

void TournamentPager::OnDisable() {
    Clear();
}

void TournamentPager::RemapReferences(const engine::CloneMap& map) {
    list = map.Remap(list);
    scrollRect = map.Remap(scrollRect);
    position = map.Remap(position);
    dots = map.Remap(dots);
    lobby = map.Remap(lobby);
}

// ---- one card ----

void TournamentCardItem::SetValues(const LevelsResponseData& info, bool /*displayPayouts*/) {
    engine::Log::Info("Image url is {}", info.imageUrl);
    if (info.secondsLeft <= 0) {
        FetchPicture(info.imageUrl);
        for (auto* t : {&titleTxt, &prizeValueTxt, &winnersFeeValueTxt, &entryFeeValueTxt}) SetText(*t, "N/A");
        HideChildren(prizeValueTxt);
        HideChildren(entryFeeValueTxt);
        SetActive(lockPanel, true);
        SetActive(countdownTimer, false);
        if (auto* b = joinTournamentButton.get()) b->gameObject().SetActive(false);
        if (auto* go = unlockCountdownTimer.get()) {
            if (auto* timer = go->GetComponent<CountdownTimer>()) {
                timer->onFinished = [self = engine::Ref<TournamentCardItem>(this)] {
                    if (auto* s = self.get()) s->CountdownEnded();
                };
                if (info.secondsToStart > 0) timer->Init(info.secondsToStart, true);
            } else {
                go->SetActive(false);
            }
        }
        return;
    }
    SetActive(lockPanel, false);
    SetActive(countdownTimer, true);
    if (auto* go = countdownTimer.get())
        if (auto* timer = go->GetComponent<CountdownTimer>()) {
            timer->onFinished = [self = engine::Ref<TournamentCardItem>(this)] {
                if (auto* s = self.get()) s->CountdownEnded();
            };
            timer->Init(info.secondsLeft, true);
        }
    SetText(titleTxt, info.name);
    if (auto* b = joinTournamentButton.get())
        if (auto* caption = kit::Caption(*b)) caption->text = QuorvixUtils::WithFee("PLAY", info.entryFee);
    tournamentInfo = info;
    SetActive(passwordLock, info.askPassword);
    if (!info.payouts || info.payouts->data.empty()) return;
    if (info.cash_tournament) {
        SetIcon(prizeValueTxt, false);
        SetText(prizeValueTxt, "$" + info.payout);
        SetIcon(entryFeeValueTxt, false);
    } else {
        SetIcon(prizeValueTxt, true);
        SetText(prizeValueTxt, info.payout);
    }
    if (info.entryFee <= 0) {
        SetText(entryFeeValueTxt, "Free");
        SetIcon(entryFeeValueTxt, false);
    } else {
        SetText(entryFeeValueTxt, FormatTokens(info.entryFee));
        SetIcon(entryFeeValueTxt, true);
    }
    SetText(winnersFeeValueTxt, "Top " + std::to_string(info.payouts->data.size()));
    FetchPicture(info.imageUrl);
}

void TournamentCardItem::FetchPicture(const std::string& url) {
    auto* img = tournamentPicImg.get();
    if (!img) return;
    img->gameObject().SetActive(true);
    // The game's own picture stands until the tournament's arrives (or for good, without one).
    img->texture = GameTextureOrOwn();
    auto* ws = QuorvixWebService::Instance();
    if (!ws || url.empty()) return;
    engine::Ref<TournamentCardItem> self(this);
    ws->FetchImage(
        url,
        [self](std::shared_ptr<engine::render::Texture> t) {
            if (auto* s = self.get()) s->OnFetchPicSuccess(std::move(t));
        },
        [self](const std::string& error) {
            if (auto* s = self.get()) s->OnFetchPicFailure(error);
        },
        true);
}

void TournamentCardItem::OnFetchPicSuccess(std::shared_ptr<engine::render::Texture> texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return;
    if (auto* img = tournamentPicImg.get()) img->texture = std::move(texture);
}

void TournamentCardItem::OnFetchPicFailure(const std::string& error) {
    engine::Log::Error("Tournament picture: {}", error);
}

void TournamentCardItem::ActivateButton(bool active) {
    auto* b = joinTournamentButton.get();
    if (!b) return;
    b->interactable = active;
    if (b->gameObject().activeInHierarchy())
        if (auto* a = b->GetComponent<engine::ui::Animator>()) a->Play(active ? "Wiggle" : "Idle");
}

// The tournament closed or opened: no PLAY until the lobby has the list again.
void TournamentCardItem::CountdownEnded() {
    if (auto* b = joinTournamentButton.get()) {
        ActivateButton(false);
        b->gameObject().SetActive(false);
    }
    if (auto* lobby = gameObject().GetComponentInParent<TournamentLobbyUI>()) lobby->RefreshTournaments();
}

void TournamentCardItem::OnJoinButtonClick() {
    if (auto* lobby = engine::FindObjectOfType<TournamentLobbyUI>()) lobby->JoinNowBtn_OnClick();
}

void TournamentCardItem::OnEnable() {
    if (bound_) return;
    bound_ = true;
    Bind(joinTournamentButton, this, &TournamentCardItem::OnJoinButtonClick);
    if (auto* b = detailsButton.get())
        b->AddListener([] {
            if (auto* lobby = engine::FindObjectOfType<TournamentLobbyUI>()) lobby->DetailsBtn_OnClick();
        });
}

void TournamentCardItem::OnDisable() {}

void TournamentCardItem::RemapReferences(const engine::CloneMap& map) {
    titleTxt = map.Remap(titleTxt);
    countdownTimer = map.Remap(countdownTimer);
    unlockCountdownTimer = map.Remap(unlockCountdownTimer);
    lockPanel = map.Remap(lockPanel);
    passwordLock = map.Remap(passwordLock);
    tournamentPicImg = map.Remap(tournamentPicImg);
    prizeValueTxt = map.Remap(prizeValueTxt);
    winnersFeeValueTxt = map.Remap(winnersFeeValueTxt);
    entryFeeValueTxt = map.Remap(entryFeeValueTxt);
    joinTournamentButton = map.Remap(joinTournamentButton);
    detailsButton = map.Remap(detailsButton);
    bound_ = false;
}


// ---- the lobby ----

void TournamentLobbyUI::Awake() {
    matchAssistant = gameObject().AddComponent<JoinMatchAssistant>();
    Bind(closeBtn, this, &TournamentLobbyUI::CloseBtn_OnClick);
    Bind(profilePicBtn, this, &TournamentLobbyUI::ProfilePic_OnClick);
    Bind(storeBtn, this, &TournamentLobbyUI::StoreBtn_OnClick);
    Bind(nextBtn, this, &TournamentLobbyUI::NextBtn_OnClick);
    Bind(backBtn, this, &TournamentLobbyUI::BackBtn_OnClick);
    Bind(leaderboardBtn, this, &TournamentLobbyUI::LeaderboardBtn_OnClick);
    Bind(scoresBtn, this, &TournamentLobbyUI::ScoresBtn_OnClick);
    Bind(rulesBtn, this, &TournamentLobbyUI::ViewTournamentRulesBtn_OnClick);
    Bind(practiceLeaderboardBtn, this, &TournamentLobbyUI::PracticeLeaderboardBtn_OnClick);
    Bind(practiceScoresBtn, this, &TournamentLobbyUI::PracticeScoresBtn_OnClick);
    Bind(myAccountBtn, this, &TournamentLobbyUI::MyAccountBtn_OnClick);
    Bind(offerWallBtn, this, &TournamentLobbyUI::OfferWallBtn_OnClick);
    Bind(allTournamentsBtn, this, &TournamentLobbyUI::AllTournamentsBtn_OnClick);
    Bind(closeLastTournamentBtn, this, &TournamentLobbyUI::CloseLastTournamentView);
}

TournamentLobbyScreenUI* TournamentLobbyUI::Container() const {
    return gameObject().GetComponentInParent<TournamentLobbyScreenUI>();
}

TournamentPasswordUI* TournamentLobbyUI::PasswordDialog() const {
    auto* c = Container();
    auto* w = c ? c->Window("TournamentPasswordWindow") : nullptr;
    return w ? w->GetComponent<TournamentPasswordUI>() : nullptr;
}

void TournamentLobbyUI::OnEnable() {
    if (auto* t = emptyListTxt.get()) t->gameObject().SetActive(false);
    if (auto* l = lastTournamentListBox.get(); l && l->gameObject().transform().parent())
        l->gameObject().transform().parent()->gameObject().SetActive(false);
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoadingBar();
    if (QuorvixPrefs::AccessToken().empty()) return;
    auto* ws = QuorvixWebService::Instance();
    if (!ws) return;
    UpdateCreditUI();
    SetText(userNameTxt, QuorvixPrefs::Username());
    engine::Ref<TournamentLobbyUI> self(this);
    ws->ViewProfile(
        "",
        [self](const ViewProfileResponse& reply) {
            if (auto* s = self.get()) s->OnProfile(reply);
        },
        [](const std::string& error) {
            engine::Log::Warning("Lobby: the profile did not load: {}", error);
            // The profile request is silent: its bar would otherwise stay over the lobby.
            if (auto* ui = QuorvixUI::Instance()) ui->HideLoadingBar();
        });
}

void TournamentLobbyUI::OnProfile(const ViewProfileResponse& reply) {
    if (!reply.IsSuccess() || !reply.data) {
        engine::Log::Warning("Lobby: the profile was refused: {}", reply.message);
        if (auto* ui = QuorvixUI::Instance()) ui->HideLoadingBar();
        return;
    }
    const ViewProfileData& d = *reply.data;
    QuorvixPrefs::SetProfilePicUrl(d.image);
    QuorvixPrefs::SetUsername(d.username);
    QuorvixPrefs::SetUserStatus(d.status.value_or(7));
    QuorvixPrefs::SetCurrentTokenBalance(d.clientBalance);
    QuorvixPrefs::SetFacebookID(d.facebookLoginId);
    if (!d.email.empty()) QuorvixPrefs::SetEmail(d.email);
    if (!d.phoneNumber.empty()) QuorvixPrefs::SetPhoneNumber(d.phoneNumber);
    QuorvixPrefs::SetIsPhoneVerified(d.isPhoneVerified);
    UpdateCreditUI();
    SetText(userNameTxt, d.username);

    auto* ws = QuorvixWebService::Instance();
    auto* facade = Quorvix::Instance();
    if (!ws) return;
    engine::Ref<TournamentLobbyUI> self(this);
    if (auto* img = profilePicImg.get(); img && !d.image.empty())
        ws->FetchImage(
            d.image,
            [self](std::shared_ptr<engine::render::Texture> t) {
                if (auto* s = self.get(); s && t && t->width() > 0)
                    if (auto* i = s->profilePicImg.get()) i->texture = std::move(t);
            },
            [](const std::string&) {}, true);

    const std::string gameUid = facade ? facade->GameUID() : ws->GameUID();
    ws->GetLevels(
        gameUid, GameType::PAYED,
        [self](const LevelsResponse& r) {
            if (auto* s = self.get()) s->OnLevels(r);
        },
        [](const std::string& error) { engine::Log::Error("Lobby: the tournament list did not load: {}", error); });

    auto& services = PlatformServices::Current();
    if (services.registerIntercomUser)
        services.registerIntercomUser(std::to_string(QuorvixPrefs::UserId()), gameUid, services.productName);
    QuorvixNativeWrapper::ShowIntercomIfUnreadMessages();

    ws->ViewLastTournamentResult(
        "", "",
        [self](const LastTournamentResultResponse& r) {
            if (auto* s = self.get()) s->OnLastTournament(r);
        },
        [](const std::string&) {});
    ws->GetFreeTokensCount(
        [self](const GetFreeTokensCountResponse& r) {
            auto* s = self.get();
            if (!s || !r.IsSuccess() || !r.data) return;
            auto* ui = QuorvixUI::Instance();
            auto* panel = ui && ui->freeTokensUI.get() ? ui->freeTokensUI->GetComponent<FreeTokensUI>() : nullptr;
            if (panel) panel->ShowVideoReward(r.data->tokens);
        },
        [](const std::string&) {});
}

void TournamentLobbyUI::RefreshTournaments() {
    auto* ws = QuorvixWebService::Instance();
    auto* facade = Quorvix::Instance();
    if (refreshing_ || !ws || !gameObject().activeInHierarchy()) return;
    refreshing_ = true;
    engine::Ref<TournamentLobbyUI> self(this);
    ws->GetLevels(
        facade ? facade->GameUID() : ws->GameUID(), GameType::PAYED,
        [self](const LevelsResponse& r) {
            if (auto* s = self.get()) {
                s->refreshing_ = false;
                s->OnLevels(r);
            }
        },
        [self](const std::string& error) {
            engine::Log::Error("Lobby: the tournament list did not load: {}", error);
            if (auto* s = self.get()) s->refreshing_ = false;
        });
}

void TournamentLobbyUI::OnLevels(const LevelsResponse& reply) {
    if (!reply.IsSuccess()) return;
    if (reply.data.empty()) {
        if (auto* t = emptyListTxt.get()) t->gameObject().SetActive(true);
        return;
    }
    auto* facade = Quorvix::Instance();
    if (facade) facade->m_AllTournaments = reply.data;
    CreateCards(reply.data);
    int index = 0;
    if (facade && facade->CurrentTournamentId != 0)
        for (size_t i = 0; i < reply.data.size(); ++i)
            if (reply.data[i].id == facade->CurrentTournamentId) index = static_cast<int>(i);
    if (auto* pager = m_TournamentList.get()) pager->GoToPanel(index, true);

    if (QuorvixPrefs::CurrentTokenBalance() >= 50.0f && !QuorvixPrefs::HasShownSignUpWindow() &&
        !QuorvixPrefs::IsRegisteredQuorvixUser()) {
        if (auto* ui = QuorvixUI::Instance()) ui->ShowRegisterNowQuorvixWindow();
        QuorvixPrefs::SetHasShownSignUpWindow(true);
    }
}

void TournamentLobbyUI::CreateCards(const std::vector<LevelsResponseData>& list) {
    auto* pager = m_TournamentList.get();
    if (!pager || !tournamentCardItemPrefab) return;
    pager->Clear();
    for (size_t i = 0; i < list.size(); ++i) {
        auto& card = engine::Instantiate(*tournamentCardItemPrefab, nullptr);
        card.name = tournamentCardItemPrefab->root().name + std::to_string(i);
        pager->AddCard(card);
        if (auto* item = card.GetComponent<TournamentCardItem>()) item->SetValues(list[i], true);
    }
    pager->Pages();
    pager->SetEnabled(true);
}

// A prize the player won in the last finished tournament, once per tournament.
void TournamentLobbyUI::AnnouncePrize(const LeaderboardResponseData& last) {
    const auto& me = last.me;
    if (!me || me->position <= 0 || last.tournament_id == 0) return;
    const float amount = std::strtof(me->payoutAmount.c_str(), nullptr);
    if (me->payoutAmount.empty() || !(amount > 0)) return;
    const std::string key = std::to_string(QuorvixPrefs::UserId()) + ":" + std::to_string(last.tournament_id);
    if (QuorvixPrefs::AnnouncedPrize() == key) return;
    QuorvixPrefs::SetAnnouncedPrize(key);
    const std::string prize = me->isCash == 0 ? "$" + me->payoutAmount : me->payoutAmount + " tokens";
    if (auto* ui = QuorvixUI::Instance())
        ui->ShowPopup("Congratulations!", "You won " + prize + " in " + last.name + ".");
}

void TournamentLobbyUI::OnLastTournament(const LastTournamentResultResponse& reply) {
    auto* box = lastTournamentListBox.get();
    if (!reply.IsSuccess() || !reply.data || !box || !lastTournamentItemPrefab) return;
    AnnouncePrize(*reply.data);
    box->ClearList();
    if (auto* name = lastTournamentNameTxt.get())
        name->text = reply.data->name.empty() ? std::string("Your last tournament") : reply.data->name;
    // The listed players only: the table shows no row of its own for a player below them.
    FillStandings(*reply.data, *lastTournamentItemPrefab, [box](engine::GameObject& row) { box->AddItem(row); }, false);
    if (auto* parent = box->gameObject().transform().parent()) parent->gameObject().SetActive(true);
    if (auto* rows = box->GetItem()) {
        FitScoreColumn(*rows, nullptr);
        ShowOwnRow(*rows);
    }
}

void TournamentLobbyUI::OnDisable() {
    if (auto* pager = m_TournamentList.get()) {
        pager->Clear();
        pager->SetEnabled(false);
    }
}

std::optional<LevelsResponseData> TournamentLobbyUI::FocusedTournament() const {
    auto* facade = Quorvix::Instance();
    auto* pager = m_TournamentList.get();
    if (!facade || !facade->m_AllTournaments || !pager || pager->count() == 0) return std::nullopt;
    const int i = pager->targetPanel();
    if (i < 0 || i >= static_cast<int>(facade->m_AllTournaments->size())) return std::nullopt;
    return (*facade->m_AllTournaments)[i];
}

void TournamentLobbyUI::JoinNowBtn_OnClick() {
    const auto t = FocusedTournament();
    if (!t || t->secondsLeft <= 0) return;
    if (t->askPassword) {
        if (auto* dialog = PasswordDialog()) dialog->currentTournemtnID = t->id;
        if (auto* c = Container()) c->ShowOverlay("TournamentPasswordWindow");
        return;
    }
    TryToJoinTournament(t->id);
}

void TournamentLobbyUI::TryToJoinTournament(int id) {
    try {
        if (!matchAssistant.get()) throw std::runtime_error("the lobby has no join assistant");
        matchAssistant->JoinTournamentMatch(id);
    } catch (const std::exception& e) {
        ShowJoinFailure(e);
    }
}

void TournamentLobbyUI::LeaderboardBtn_OnClick() {
    auto* ui = QuorvixUI::Instance();
    if (const auto t = FocusedTournament(); ui && t)
        ui->ShowSingleTournamentRankingAndHistoryWindow(GameType::PAYED, RankingType::LEADERBOARD, *t);
}

void TournamentLobbyUI::ScoresBtn_OnClick() {
    auto* ui = QuorvixUI::Instance();
    if (const auto t = FocusedTournament(); ui && t)
        ui->ShowSingleTournamentRankingAndHistoryWindow(GameType::PAYED, RankingType::HISTORY, *t);
}

void TournamentLobbyUI::ViewTournamentRulesBtn_OnClick() {
    auto* ui = QuorvixUI::Instance();
    if (const auto t = FocusedTournament(); ui && t) ui->ShowRulesWindow(*t);
}

void TournamentLobbyUI::PracticeLeaderboardBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLeaderboard(GameType::FREE, RankingType::LEADERBOARD);
}

void TournamentLobbyUI::PracticeScoresBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLeaderboard(GameType::FREE, RankingType::HISTORY);
}

void TournamentLobbyUI::MyAccountBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowMyAccountWindow();
}

void TournamentLobbyUI::ProfilePic_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowEditProfileWindow();
}

void TournamentLobbyUI::OfferWallBtn_OnClick() {
    if (auto* ads = AdsManager::Instance()) ads->ShowOfferwall();
}

void TournamentLobbyUI::StoreBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowStoreWindow();
}

void TournamentLobbyUI::CloseBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->BackToGame();
}

void TournamentLobbyUI::NextBtn_OnClick() {
    if (auto* p = m_TournamentList.get()) p->Next();
}

void TournamentLobbyUI::BackBtn_OnClick() {
    if (auto* p = m_TournamentList.get()) p->Back();
}

void TournamentLobbyUI::DetailsBtn_OnClick() {
    const auto t = FocusedTournament();
    auto* c = Container();
    if (!t || !c) return;
    auto* w = c->Window("SingleTournamentLobbyWindow");
    if (!w) return;
    // The details count on from the focused card's countdown, not from when the list came.
    auto info = *t;
    auto* pager = m_TournamentList.get();
    auto* cardObject = pager ? pager->Card(pager->targetPanel()) : nullptr;
    if (auto* card = cardObject ? cardObject->GetComponent<TournamentCardItem>() : nullptr) {
        auto remaining = [](const engine::Ref<engine::GameObject>& go) -> std::optional<int> {
            auto* timer = go.get() ? go->GetComponent<CountdownTimer>() : nullptr;
            return timer && go->activeSelf() ? std::optional<int>(timer->secondsRemaining) : std::nullopt;
        };
        if (info.secondsLeft > 0) {
            if (auto left = remaining(card->countdownTimer)) info.secondsLeft = *left;
        } else if (auto toStart = remaining(card->unlockCountdownTimer)) {
            info.secondsToStart = *toStart;
        }
    }
    c->ShowWindow(w);
    if (auto* single = w->GetComponent<SingleTournamentLobbyWindow>()) single->Init(info);
}

void TournamentLobbyUI::AllTournamentsBtn_OnClick() {
    if (auto* c = Container()) c->ShowWindow("LevelSelectionWindow");
}

void TournamentLobbyUI::CloseLastTournamentView() {
    auto* box = lastTournamentListBox.get();
    if (!box) return;
    box->ClearList();
    if (auto* parent = box->gameObject().transform().parent()) parent->gameObject().SetActive(false);
}

void TournamentLobbyUI::ScrollViewDidFinishScrollingOnIndex() {
    auto* pager = m_TournamentList.get();
    if (!pager) return;
    const int index = pager->targetPanel();
    for (int i = 0; i < pager->count(); ++i)
        if (auto* card = pager->Card(i))
            if (auto* item = card->GetComponent<TournamentCardItem>()) item->ActivateButton(i == index);
    auto* facade = Quorvix::Instance();
    if (facade && facade->m_AllTournaments && index >= 0 && index < static_cast<int>(facade->m_AllTournaments->size()))
        facade->CurrentTournamentId = (*facade->m_AllTournaments)[index].id;
}

void TournamentLobbyUI::UpdateCreditUI() {
    SetText(userTokensValueTxt, FormatTokens(QuorvixPrefs::CurrentTokenBalance()));
}

void TournamentLobbyUI::ShowCreditsWarning(float currentCredits) {
    if (auto* c = Container()) c->ShowCreditsWarning(currentCredits);
}

void TournamentLobbyUI::ShowUnregisteredUserWarning() {
    if (auto* c = Container()) c->ShowUnregisteredUserWarning();
}

void TournamentLobbyUI::RemapReferences(const engine::CloneMap& map) {
    userTokensValueTxt = map.Remap(userTokensValueTxt);
    userNameTxt = map.Remap(userNameTxt);
    emptyListTxt = map.Remap(emptyListTxt);
    profilePicImg = map.Remap(profilePicImg);
    m_TournamentList = map.Remap(m_TournamentList);
    lastTournamentListBox = map.Remap(lastTournamentListBox);
    lastTournamentNameTxt = map.Remap(lastTournamentNameTxt);
    matchAssistant = map.Remap(matchAssistant);
    for (auto* b : {&closeBtn, &profilePicBtn, &storeBtn, &nextBtn, &backBtn, &leaderboardBtn, &scoresBtn,
                    &rulesBtn, &practiceLeaderboardBtn, &practiceScoresBtn, &myAccountBtn, &offerWallBtn,
                    &allTournamentsBtn, &closeLastTournamentBtn})
        *b = map.Remap(*b);
}

// ---- the entry dialogs ----

// The lobby container shows the lobby's two dialogs (the single-tournament window's are the
// same); the level list's not-enough-tokens dialog ends in "Dismiss" and has no close action.
void ShowLevelListTokensDialog(const std::shared_ptr<engine::render::Texture>& icon) {
    auto* ui = QuorvixUI::Instance();
    if (!ui) return;
    ui->ShowAlertDialog(
        icon, "Alert", std::string(QuorvixConstants::NOT_ENOUGH_TOKENS_WARNING), "Buy Now", "Dismiss",
        [] {
            if (auto* u = QuorvixUI::Instance()) {
                u->HideAlertDialog();
                u->ShowStoreWindow();
            }
        },
        [] {
            if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
        });
}

namespace {

void ShowShortBalanceDialog() {
    auto* ui = QuorvixUI::Instance();
    if (!ui) return;
    if (QuorvixPrefs::IsRegisteredQuorvixUser())
        ui->ShowCreditsWarning();
    else
        ui->ShowUnregisteredUserWarning();
}

}  // namespace

// ---- the password dialog ----

void TournamentPasswordUI::Awake() {
    Bind(confirmBtn, this, &TournamentPasswordUI::ConfirmPassword);
    Bind(backBtn, this, &TournamentPasswordUI::Back);
}

void TournamentPasswordUI::OnEnable() {
    HideWrongPassword();
    if (auto* in = passwordInput.get()) in->SetText("");
}

void TournamentPasswordUI::ConfirmPassword() {
    auto* ws = QuorvixWebService::Instance();
    if (!ws) return;
    const std::string password = passwordInput.get() ? passwordInput->text() : std::string();
    engine::Ref<TournamentPasswordUI> self(this);
    ws->GetCheckPassword(
        currentTournemtnID, password,
        [self](const GetPasswordCheckResponse& reply) {
            auto* s = self.get();
            if (!s) return;
            if (!reply.IsSuccess()) {
                s->ShowWrongPassword();
                return;
            }
            engine::Log::Info("Start Playing Password Correct !!!");
            // The lobby joins, also when the dialog was opened over the level list.
            auto* lobby = engine::FindObjectOfType<TournamentLobbyUI>(true);
            if (!lobby) return;
            lobby->TryToJoinTournament(s->currentTournemtnID);
            s->Back();
        },
        [self](const std::string& error) {
            engine::Log::Error("Password check failed: {}", error);
            if (auto* s = self.get()) s->ShowWrongPassword();
        });
}

void TournamentPasswordUI::Back() {
    if (auto* c = gameObject().GetComponentInParent<TournamentLobbyScreenUI>())
        c->HideOverlay(gameObject().name);
    else
        gameObject().SetActive(false);
}

void TournamentPasswordUI::ShowWrongPassword() {
    SetActive(wrongPassword, true);
    if (hideNotice_.valid()) StopTask(hideNotice_);
    hideNotice_ = Invoke([this] { HideWrongPassword(); }, 1.1f);
}

void TournamentPasswordUI::HideWrongPassword() {
    SetActive(wrongPassword, false);
}

void TournamentPasswordUI::RemapReferences(const engine::CloneMap& map) {
    passwordInput = map.Remap(passwordInput);
    wrongPassword = map.Remap(wrongPassword);
    confirmBtn = map.Remap(confirmBtn);
    backBtn = map.Remap(backBtn);
}

// ---- the single-tournament window ----

void PayoutItem::SetText(const std::string& place, const std::string& amount) {
    if (auto* t = placeTxt.get()) t->text = place;
    if (auto* t = valueTxt.get()) t->text = amount;
}

void SingleTournamentLobbyWindow::Awake() {
    matchAssistant = gameObject().AddComponent<JoinMatchAssistant>();
    Bind(playBtn, this, &SingleTournamentLobbyWindow::PlayNowBtn_OnClick);
    Bind(leaderboardBtn, this, &SingleTournamentLobbyWindow::LeaderboardBtn_OnClick);
    Bind(scoresBtn, this, &SingleTournamentLobbyWindow::ScoresBtn_OnClick);
    Bind(rulesBtn, this, &SingleTournamentLobbyWindow::ViewTournamentRulesBtn_OnClick);
    Bind(tokenBalanceBtn, this, &SingleTournamentLobbyWindow::TokenBalanceBtn_OnClick);
    Bind(backBtn, this, &SingleTournamentLobbyWindow::BackBtn_OnClick);
}

void SingleTournamentLobbyWindow::Init(const std::optional<LevelsResponseData>& info) {
    levelInfo = info;
    if (info) {
        platform::SetText(youCouldWinValueTxt, info->name);
        platform::SetText(entryFeeValueTxt, FormatTokens(info->entryFee));
        if (auto* card = tournamentCard.get()) card->SetValues(*info, true);
        if (auto* list = payoutList.get(); list && payoutItemPrefab) {
            for (int i = list->transform().childCount() - 1; i >= 0; --i) {
                auto& row = list->transform().GetChild(i).gameObject();
                row.SetActive(false);
                row.transform().SetParent(nullptr, false);
                engine::Destroy(row);
            }
            if (info->payouts)
                for (const auto& row : info->payouts->data) {
                    auto& go = engine::Instantiate(*payoutItemPrefab, &list->transform());
                    go.name = payoutItemPrefab->root().name + std::to_string(row.position);
                    const std::string amount = info->cash_tournament ? "$" + row.amount : row.amount + " tokens";
                    if (auto* item = go.GetComponent<PayoutItem>()) item->SetText(Ordinal(row.position), amount);
                }
        }
    }
    platform::SetText(userTokensValueTxt, FormatTokens(QuorvixPrefs::CurrentTokenBalance()));
}

void SingleTournamentLobbyWindow::PlayNowBtn_OnClick() {
    if (!levelInfo) return;
    if (auto* f = Quorvix::Instance()) f->CurrentTournamentId = levelInfo->id;
    try {
        if (QuorvixPrefs::CurrentTokenBalance() < levelInfo->entryFee) {
            ShowShortBalanceDialog();
            return;
        }
        if (!matchAssistant.get()) throw std::runtime_error("the window has no join assistant");
        matchAssistant->JoinTournamentMatch(levelInfo->id);
    } catch (const std::exception& e) {
        ShowJoinFailure(e);
    }
}

void SingleTournamentLobbyWindow::LeaderboardBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance(); ui && levelInfo)
        ui->ShowSingleTournamentRankingAndHistoryWindow(GameType::PAYED, RankingType::LEADERBOARD, *levelInfo);
}

void SingleTournamentLobbyWindow::ScoresBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance(); ui && levelInfo)
        ui->ShowSingleTournamentRankingAndHistoryWindow(GameType::PAYED, RankingType::HISTORY, *levelInfo);
}

void SingleTournamentLobbyWindow::ViewTournamentRulesBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance(); ui && levelInfo) ui->ShowRulesWindow(*levelInfo);
}

void SingleTournamentLobbyWindow::TokenBalanceBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowStoreWindow();
}

void SingleTournamentLobbyWindow::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

void SingleTournamentLobbyWindow::RemapReferences(const engine::CloneMap& map) {
    userTokensValueTxt = map.Remap(userTokensValueTxt);
    youCouldWinValueTxt = map.Remap(youCouldWinValueTxt);
    entryFeeValueTxt = map.Remap(entryFeeValueTxt);
    tournamentCard = map.Remap(tournamentCard);
    matchAssistant = map.Remap(matchAssistant);
    payoutList = map.Remap(payoutList);
    for (auto* b : {&playBtn, &leaderboardBtn, &scoresBtn, &rulesBtn, &tokenBalanceBtn, &backBtn}) *b = map.Remap(*b);
}

// ---- the level list ----

void LevelItem::SetValues(const std::string& title, float tokensRequired, ShellButton::Action selectBtnAction) {
    if (auto* t = titleTxt.get()) t->text = title;
    if (auto* t = tokensTxt.get()) t->text = FormatTokens(tokensRequired);
    if (auto* b = selectBtn.get()) b->AddListener(std::move(selectBtnAction));
}

void LevelItem::RemapReferences(const engine::CloneMap& map) {
    titleTxt = map.Remap(titleTxt);
    tokensTxt = map.Remap(tokensTxt);
    selectBtn = map.Remap(selectBtn);
}

void LevelSelectionWindowUI::Awake() {
    matchAssistant = gameObject().AddComponent<JoinMatchAssistant>();
    Bind(buyBtn, this, &LevelSelectionWindowUI::BuyBtn_OnClick);
    Bind(backBtn, this, &LevelSelectionWindowUI::BackBtn_OnClick);
}

void LevelSelectionWindowUI::OnEnable() {
    SetText(userTokensTxt, "");
    if (auto* m = messageTxt.get()) m->gameObject().SetActive(false);
    lastTokenBalance.reset();
    if (auto* l = listBox.get()) l->ClearList();
    if (QuorvixPrefs::AccessToken().empty()) return;
    auto* ws = QuorvixWebService::Instance();
    if (!ws) return;
    engine::Ref<LevelSelectionWindowUI> self(this);
    ws->GetCredits(
        std::to_string(QuorvixPrefs::UserId()),
        [self](const CheckCreditsResponse& reply) {
            auto* s = self.get();
            if (!s) return;
            if (!reply.IsSuccess() || !reply.data) {
                engine::Log::Error("Level list: the balance was refused: {}", reply.message);
                return;
            }
            s->lastTokenBalance = reply.data->credits;
            SetText(s->userTokensTxt, FormatTokens(reply.data->credits));
            auto* ws = QuorvixWebService::Instance();
            auto* facade = Quorvix::Instance();
            if (!ws) return;
            ws->GetLevels(
                facade ? facade->GameUID() : ws->GameUID(), GameType::PAYED,
                [self](const LevelsResponse& r) {
                    if (auto* s2 = self.get()) s2->OnLevels(r);
                },
                [](const std::string& error) { engine::Log::Error("Level list: the tournaments did not load: {}", error); });
        },
        [](const std::string& error) { engine::Log::Error("Level list: the balance did not load: {}", error); });
}

void LevelSelectionWindowUI::OnLevels(const LevelsResponse& reply) {
    if (!reply.IsSuccess()) {
        engine::Log::Error("Level list: the tournaments were refused: {}", reply.message);
        return;
    }
    auto* message = messageTxt.get();
    if (reply.data.empty()) {
        if (message) {
            message->text = "No tournaments running right now";
            message->gameObject().SetActive(true);
        }
        return;
    }
    if (message) message->gameObject().SetActive(false);
    auto* box = listBox.get();
    if (!box || !levelItemPrefab) return;
    box->ClearList();
    engine::Ref<LevelSelectionWindowUI> self(this);
    for (size_t i = 0; i < reply.data.size(); ++i) {
        const LevelsResponseData& t = reply.data[i];
        auto& row = engine::Instantiate(*levelItemPrefab, nullptr);
        row.name = levelItemPrefab->root().name + std::to_string(i);
        box->AddItem(row);
        if (auto* item = row.GetComponent<LevelItem>())
            item->SetValues(t.name, t.entryFee, [self, t] {
                if (auto* s = self.get()) s->Select(t);
            });
    }
}

void LevelSelectionWindowUI::Select(const LevelsResponseData& tournament) {
    try {
        if (tournament.entryFee > lastTokenBalance.value_or(0.0f)) {
            if (QuorvixPrefs::IsRegisteredQuorvixUser())
                ShowLevelListTokensDialog(coinsWarningIcon);
            else if (auto* ui = QuorvixUI::Instance())
                ui->ShowUnregisteredUserWarning();
            return;
        }
        if (tournament.askPassword) {
            auto* c = gameObject().GetComponentInParent<TournamentLobbyScreenUI>();
            auto* w = c ? c->Window("TournamentPasswordWindow") : nullptr;
            if (auto* dialog = w ? w->GetComponent<TournamentPasswordUI>() : nullptr) {
                dialog->currentTournemtnID = tournament.id;
                c->ShowOverlay("TournamentPasswordWindow");
                return;
            }
        }
        if (!matchAssistant.get()) throw std::runtime_error("the window has no join assistant");
        matchAssistant->JoinTournamentMatch(tournament.id);
    } catch (const std::exception& e) {
        ShowJoinFailure(e);
    }
}

void LevelSelectionWindowUI::BuyBtn_OnClick() {
    if (QuorvixPrefs::IsRegisteredQuorvixUser()) {
        if (auto* ui = QuorvixUI::Instance()) ui->ShowStoreWindow();
        return;
    }
    if (auto* ui = QuorvixUI::Instance()) ui->ShowUnregisteredUserWarning();
}

void LevelSelectionWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

void LevelSelectionWindowUI::RemapReferences(const engine::CloneMap& map) {
    userTokensTxt = map.Remap(userTokensTxt);
    messageTxt = map.Remap(messageTxt);
    listBox = map.Remap(listBox);
    matchAssistant = map.Remap(matchAssistant);
    buyBtn = map.Remap(buyBtn);
    backBtn = map.Remap(backBtn);
}

}  // namespace platform
