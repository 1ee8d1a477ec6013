/*
 * Runs the sliding row of tournament cards and fills in each card. Every frame the pager's
 * LateUpdate copies the scroll position between the scroll view and the list, in a direction that
 * depends on whether the player is dragging, and when a glide ends it reports to the lobby, which
 * lights the focused card's button. The row is filled in a fixed order: Clear, AddCard for each
 * card, Pages, then GoToPanel. A card shows either an open or a locked tournament, by the seconds
 * left, and the end of its countdown makes the lobby ask for a new list.
 */
#include "platform/ui/tournaments/TournamentLobby.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenKit.h"

#include <cmath>

namespace platform {

using kit::Bind;
using kit::SetActive;
using kit::SetText;

namespace {

// The unit icon of a label: its first child.
void SetIcon(const engine::Ref<ShellText>& t, bool shown) {
    // A label without children has no icon; the count is checked before child 0 is touched.
    if (auto* s = t.get(); s && s->transform().childCount() > 0)
        s->transform().GetChild(0).gameObject().SetActive(shown);
}

// Hides all the children, not just the first, so that nothing stands beside the N/A of a locked
// card.
void HideChildren(const engine::Ref<ShellText>& t) {
    if (auto* s = t.get())
        for (int i = 0; i < s->transform().childCount(); ++i) s->transform().GetChild(i).gameObject().SetActive(false);
}

std::shared_ptr<engine::render::Texture> GameTextureOrOwn() {
    auto* ui = QuorvixUI::Instance();
    if (ui && ui->GameTexture()) return ui->GameTexture();
    return GamePicture();
}

}  // namespace

// Sets the rect afresh each frame from the icon's state, so the inset cannot add up: with the
// default 32 the left offset is 32 while the icon shows and 0 otherwise. Another left offset given
// to this rect from elsewhere is overwritten.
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
    // GoToPanel sets this index before the glide starts, so during a glide it already names the
    // destination.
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

// The card count is read once here, so a card added afterwards has neither a page nor a dot until
// this runs again.
void TournamentPager::Pages() {
    auto* l = list.get();
    if (!l) return;
    const int n = count();
    l->SetUpForScreenCount(n);
    // A glide left over from the previous pages would head for a position that no longer fits.
    l->LerpH = false;
    l->currentIndex = 0;
    if (auto* d = dots.get()) {
        // Goes from last to first, because detaching a dot shifts the indexes behind it. Detaching
        // also takes the dot out of childCount right here, whenever Destroy takes effect, so old
        // dots do not mix with the new ones.
        for (int i = d->transform().childCount() - 1; i >= 0; --i) {
            auto& dot = d->transform().GetChild(i).gameObject();
            dot.SetActive(false);
            dot.transform().SetParent(nullptr, false);
            engine::Destroy(dot);
        }
        // A single card gets no dots, as n > 1 fails; three cards get Dot0 to Dot2.
        for (int i = 0; i < n && n > 1; ++i) {
            auto& dot = engine::ui::UiFactory::CreatePanel(d->transform(), "Dot" + std::to_string(i), kit::kOutline, false);
            dot.sprite = engine::ui::UiFactory::CircleSprite();
            // The dots only show the page and must not catch presses or drags.
            dot.raycastTarget = false;
            kit::SetWidth(dot.gameObject(), 12);
            kit::SetHeight(dot.gameObject(), 12);
        }
    }
}

// The index is clamped, so Next on the last card and Back on the first stay where they are: with 3
// points, 3 becomes 2 and -1 becomes 0. Without points, as after Clear, there is no position to go
// to and nothing happens.
void TournamentPager::GoToPanel(int index, bool instant) {
    auto* l = list.get();
    if (!l || l->points.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(l->points.size()) - 1);
    l->currentIndex = index;
    l->targetH = l->points[index];
    if (instant) {
        l->LerpH = false;
        // Both positions are written. LateUpdate copies the list's position into the scroll view,
        // so a stale one would pull the row back.
        if (auto* p = position.get()) p->horizontalNormalizedPosition = l->targetH;
        if (auto* s = scrollRect.get()) s->SetHorizontalNormalizedPosition(l->targetH);
        Settled();
        return;
    }
    // The list does the gliding; settling_ makes LateUpdate watch for its end and report then.
    l->LerpH = true;
    settling_ = true;
}

// Counts from the target, not from where the row is now, so two quick presses move two cards on.
void TournamentPager::Next() {
    GoToPanel(targetPanel() + 1);
}

void TournamentPager::Back() {
    GoToPanel(targetPanel() - 1);
}

void TournamentPager::Clear() {
    if (auto* l = list.get()) {
        l->ClearList();
        // The points go with the cards, which makes GoToPanel do nothing until the row is set up
        // again.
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
    // The player has taken hold of the row again, so the report waits for the next release.
    settling_ = false;
}

void TournamentPager::OnEndDrag(engine::ui::PointerEventData&) {
    auto* l = list.get();
    auto* s = scrollRect.get();
    if (!l || !s) return;
    // After the release the list's position leads. It takes over the place where the drag ended,
    // and the scroll view's own movement is stopped so that the two do not pull against each
    // other.
    if (auto* p = position.get()) p->horizontalNormalizedPosition = s->horizontalNormalizedPosition();
    s->StopMovement();
    l->DragEnd();
    settling_ = true;
}

void TournamentPager::Settled() {
    // Cleared before the call: if the lobby started a new glide from it, clearing afterwards would
    // wipe out that glide's flag.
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
        // Checked each frame, so the cards follow a view that changes size. Differences up to half
        // a unit are left alone: at width 720 a card of 720.3 stays, one of 721 is set again.
        const float width = view->rect().width;
        for (int i = 0; i < count(); ++i)
            if (auto* card = Card(i)) {
                auto* e = card->GetComponent<engine::ui::LayoutElement>();
                if (!e || std::fabs(e->preferredWidth - width) > 0.5f) kit::SetWidth(*card, width);
            }
    }
    // During a drag the scroll view leads and the list's position follows; otherwise it is the
    // other way round. A single card fills the view and is not pushed, and the small threshold
    // saves writing equal positions every frame.
    if (s->dragging())
        p->horizontalNormalizedPosition = s->horizontalNormalizedPosition();
    else if (count() > 1 && std::fabs(s->horizontalNormalizedPosition() - p->horizontalNormalizedPosition) > 1e-4f)
        s->SetHorizontalNormalizedPosition(p->horizontalNormalizedPosition);
    // LerpH having dropped counts as the end of the glide. The row is put exactly on its target,
    // and the lobby hears of it once, as Settled clears the flag.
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

// The cards do not outlive a switched-off row; the lobby makes them again from its next list
// reply.
void TournamentPager::OnDisable() {
    Clear();
}

void TournamentPager::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(list, scrollRect, position, dots, lobby);
}

// ---- one card ----

void TournamentCardItem::SetValues(const LevelsResponseData& info, bool /*displayPayouts*/) {
    // Fills the card in one of two states. With no seconds left it is locked: N/A labels, no PLAY
    // and, if the start is still ahead, a countdown to it. Otherwise it is open, with PLAY and a
    // countdown to its close.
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
                // A Ref and not a bare pointer, because Clear can destroy the card while its timer
                // is still counting.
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
    // A cash prize carries its unit in the text, so 50 reads $50 without the icon; a token prize
    // shows the bare amount beside it.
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
    // The number is the count of payout rows: three rows read Top 3.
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
    // The reply may come after the row was cleared; the Ref is then null and the picture is
    // dropped.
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
    // A missing or zero-sized picture is ignored, so the one FetchPicture put there first stays.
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
    // A locked card's button is hidden, so it takes the interactable state but plays no animation.
    if (b->gameObject().activeInHierarchy())
        if (auto* a = b->GetComponent<engine::ui::Animator>()) a->Play(active ? "Wiggle" : "Idle");
}

// The tournament closed or opened: no PLAY until the lobby has the list again.
void TournamentCardItem::CountdownEnded() {
    if (auto* b = joinTournamentButton.get()) {
        // Comes before hiding, because ActivateButton plays Idle only while the button is active
        // in the hierarchy.
        ActivateButton(false);
        b->gameObject().SetActive(false);
    }
    // Found through the card's parents, so a card that is not under a lobby only loses its button.
    if (auto* lobby = gameObject().GetComponentInParent<TournamentLobbyUI>()) lobby->RefreshTournaments();
}

void TournamentCardItem::OnJoinButtonClick() {
    // The lobby joins the tournament in focus, not the one of the pressed card. The two agree
    // because ActivateButton leaves only the focused card's button interactable.
    if (auto* lobby = engine::FindObjectOfType<TournamentLobbyUI>()) lobby->JoinNowBtn_OnClick();
}

void TournamentCardItem::OnEnable() {
    // OnEnable can run again for the same card, and a second binding would make one press act
    // twice.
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
    map.RemapAll(titleTxt, countdownTimer, unlockCountdownTimer, lockPanel, passwordLock, tournamentPicImg,
                 prizeValueTxt, winnersFeeValueTxt, entryFeeValueTxt, joinTournamentButton, detailsButton);
    // Lets OnEnable bind the copy's own buttons; a true taken over from the source would make it
    // return early.
    bound_ = false;
}

}  // namespace platform
