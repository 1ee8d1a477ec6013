/*
 * Builds the standings rows of the leaderboard and fits them to their list. FillStandings clones a
 * template per player, hands the clone to the caller's callback for placing, then fills it with
 * SetValues and marks the player's own row. FitScoreColumn measures the texts those rows hold, so
 * it has to run after filling, and ShowOwnRow looks for the flag that MarkAsOwn sets. Requests go
 * out through standings_detail::Ask, while pictures arrive later and on their own. A tap on a row
 * climbs the hierarchy to whichever component can open a profile.
 */
#include "platform/ui/tournaments/LeaderboardScreens.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "platform/facade/Quorvix.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/ScreenKit.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform {

using kit::Bind;
using kit::SetActive;
using kit::SetText;

// ---- rows ----

void LeaderboardItem::SetValues(const std::string& _Rank, const std::string& _Name, const std::string& _Score,
                                const std::string& _UserCode, bool _ReqAvatarImage,
                                const std::string& _AvatarImgLink, bool _ReqFlagmage,
                                const std::string& _FlagImgLink, const std::string& _PrizeTxt, int _IsCash) {
    SetText(rankTxt, _Rank);
    SetText(userNameTxt, _Name);
    SetText(scoreTxt, _Score);
    userCode = _UserCode;
    if (auto* initial = avatarInitialTxt.get())
        initial->text = _Name.empty() ? std::string("?")
                                      : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(_Name[0]))));
    // An empty prize hides the whole parent cell, mark and value together, so no lone icon stays
    // behind. The marks are switched on here but not off, so the call suits a freshly cloned row;
    // a second call with another _IsCash would leave both marks showing.
    if (auto* prize = prizeTxt.get()) {
        engine::Transform* cell = prize->transform().parent();
        if (_PrizeTxt.empty()) {
            if (cell) cell->gameObject().SetActive(false);
        } else {
            if (_IsCash == 2) SetActive(PrizeIcon, true);
            if (_IsCash == 1) SetActive(tokenIcon, true);
            if (_IsCash == 0) SetActive(cashIcon, true);
            prize->text = PrizeText(_PrizeTxt);
        }
    }
    auto* ws = QuorvixWebService::Instance();
    // The callback holds a Ref to the picture rather than a plain pointer, because the list may be
    // cleared and the row destroyed before the download ends. It then finds null and does nothing.
    auto fetch = [ws](const engine::Ref<ShellImage>& target, const std::string& url) {
        if (!ws) return;
        engine::Ref<ShellImage> to = target;
        ws->FetchImage(
            url,
            [to](std::shared_ptr<engine::render::Texture> tex) {
                auto* pic = to.get();
                // A missing or zero-sized texture leaves the initial letter in place, so the row
                // still has an avatar.
                if (!pic || !tex || tex->width() <= 0 || tex->height() <= 0) return;
                pic->texture = tex;
                pic->gameObject().SetActive(true);
                // The picture replaces the letter.
                for (int i = 0; i < pic->transform().childCount(); ++i)
                    pic->transform().GetChild(i).gameObject().SetActive(false);
            },
            [url](const std::string& error) { engine::Log::Error("Picture {} not loaded: {}", url, error); }, true);
    };
    if (_ReqAvatarImage) fetch(avatarPic, _AvatarImgLink);
    if (_ReqFlagmage) fetch(flagPic, _FlagImgLink);
}

// The receiver is looked for exactly four parents above the row. Adding or removing a level
// between the row and that object sends the tap to the wrong one, and with fewer than four
// ancestors it is dropped. Each component there that implements ICustomMessageTarget gets the
// row's user code.
void LeaderboardItem::OnPointerClick(engine::ui::PointerEventData& eventData) {
    engine::Log::Info("Button clicked = pointer click at ({}, {})", eventData.position.x, eventData.position.y);
    engine::Transform* t = &transform();
    for (int i = 0; i < 4 && t; ++i) t = t->parent();
    if (!t) return;
    for (auto& c : t->gameObject().components())
        if (auto* target = dynamic_cast<ICustomMessageTarget*>(c.get())) target->ViewUserProfile(userCode);
}

void PlayerProfileLink::ViewUserProfile(const std::string& userCode) {
    auto* ui = QuorvixUI::Instance();
    // A row whose player has no code opens no profile.
    if (!ui || userCode.empty()) return;
    if (auto* lobby = ui->tournamentLobbyScreenUI.get()) lobby->ShowViewProfileWindow(userCode);
}

void LeaderboardItem::MarkAsOwn() {
    // ShowOwnRow searches for this flag, so it must be set even when the row lacks the backgrounds
    // coloured below.
    own = true;
    if (auto* bg = valueBG.get())
        if (auto* img = bg->GetComponent<engine::ui::Image>()) img->color = kit::kCardHighlight;
    if (auto* key = keyBG.get())
        if (auto* img = key->GetComponent<engine::ui::Image>()) img->color = kit::kAccent;
    if (auto* name = userNameTxt.get())
        if (auto* t = name->GetComponent<engine::ui::Text>()) {
            t->color = kit::kAccentText;
            // Six is the length of " (you)", the suffix FillStandings appends to the name; change
            // both together.
            t->ellipsisTail = 6;  // a long name is cut before its " (you)"
        }
}

// Points the references at the clone's own parts after the template is copied. A new reference
// field must be added to this list, or a cloned row could go on writing into the template's
// objects.
void LeaderboardItem::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(rankTxt, userNameTxt, scoreTxt, prizeTxt, avatarPic, flagPic, cashIcon, tokenIcon, PrizeIcon,
                 keyBG, valueBG, avatarInitialTxt);
}

void HistoryItem::SetValues(const std::string& score, const std::string& position, const std::string& date,
                            const std::string& tournamentName) {
    SetText(scoreTxt, score);
    SetText(positionTxt, position);
    SetText(dateTxt, date);
    SetText(trounamentNameTxt, tournamentName);
}

void HistoryItem::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(scoreTxt, positionTxt, dateTxt, trounamentNameTxt);
}

void FillStandings(const LeaderboardResponseData& data, const engine::Template& rowTemplate,
                   const std::function<void(engine::GameObject&)>& add, bool ownRowBelow) {
    // Without data.me there is no own row: isMe below tests data.me first, so the empty code is
    // not matched against players who have no code either.
    const std::string meCode = data.me ? data.me->code : std::string();
    bool meListed = false;
    auto addRow = [&](const LeaderboardData& e, bool isMe) {
        engine::GameObject& row = engine::Instantiate(rowTemplate);
        // The row is placed before it is filled. If the template has no LeaderboardItem, the row
        // stays in the list with the template's content.
        add(row);
        auto* item = row.GetComponent<LeaderboardItem>();
        if (!item) return;
        // A player without a score gets an empty cell rather than "0", which would read as a real
        // result.
        item->SetValues(std::to_string(e.position), e.username + (isMe ? " (you)" : ""),
                        e.score ? std::to_string(*e.score) : std::string(), e.code, true, e.image, true, e.flag,
                        e.payoutAmount, e.isCash);
        if (isMe) item->MarkAsOwn();
    };
    for (const auto& e : data.players) {
        const bool isMe = data.me && e.code == meCode;
        meListed = meListed || isMe;
        addRow(e, isMe);
    }
    // Adds the player's own row under the list when the listed players don't include them. With
    // places 1 to 10 listed and the player at 57, row 57 follows row 10; a position of 0 or less
    // adds nothing.
    if (ownRowBelow && data.me && data.me->position > 0 && !meListed) addRow(*data.me, true);
}

bool standings_detail::Ask(GameType gameType, const std::function<void()>& asking,
                           std::function<void(const ViewLeaderboardResponse&)> onReply,
                           std::function<bool()> failed) {
    auto* ws = QuorvixWebService::Instance();
    auto* f = Quorvix::Instance();
    // False means nothing was sent: neither asking nor either callback runs, so the caller has to
    // deal with this case itself.
    if (!ws || !f) return false;
    const auto current = f->GetCurrentTournamentData();
    const int tournamentId = current ? current->id : f->CurrentTournamentId;
    // Runs before the request leaves, so the caller's bookkeeping is in place even if an answer
    // comes back within the call.
    asking();
    ws->ViewLeaderboard(f->GameUID(), tournamentId, "", "", gameType, std::move(onReply),
                        [failed = std::move(failed)](const std::string& error) {
                            // The result of failed() decides whether the error is logged, which
                            // lets the caller keep quiet about a failure that no longer matters.
                            if (failed()) engine::Log::Error("Leaderboard not loaded: {}", error);
                        });
    return true;
}

namespace {

// The width a one-line label needs for `text` (canvas units), with a little to spare for glyphs
// hinted at another pixel size.
float LabelWidth(const engine::ui::Text& label, const std::string& text) {
    engine::ui::TextSettings s = label.settings();
    // Overflow keeps the text on one line; wrapping would report the width of a broken line. The
    // slack added below turns a measured 50 into 55, from 50 * 1.05 + 2 = 54.5 rounded up.
    s.horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
    const float w = engine::ui::LayoutText(engine::ui::ParseRichText(text, s.richText), s, -1, -1, 1).width;
    return std::ceil(w * 1.05f + 2);
}

}  // namespace

void FitScoreColumn(engine::GameObject& rows, engine::GameObject* captions) {
    auto captionCell = [captions](const char* name) -> engine::GameObject* {
        auto* t = captions ? captions->transform().Find(name) : nullptr;
        return t ? &t->gameObject() : nullptr;
    };
    auto captionWidth = [](engine::GameObject* cell) {
        auto* t = cell ? cell->GetComponent<engine::ui::Text>() : nullptr;
        return t ? LabelWidth(*t, t->text()) : 0.0f;
    };
    engine::GameObject* scoreCaption = captionCell("Score");
    engine::GameObject* prizeCaption = captionCell("Prize");
    // Starting from the caption's width keeps the score column at least as wide as its heading,
    // even when the list is empty.
    float scoreWidth = captionWidth(scoreCaption), prizeWidth = 0;
    std::vector<engine::GameObject*> scores, prizes, slots;
    float prizeMark = 0;  // the mark and the gap before the value
    for (auto* item : rows.GetComponentsInChildren<LeaderboardItem>(true)) {
        if (auto* score = item->scoreTxt.get())
            if (auto* label = score->GetComponent<engine::ui::Text>()) {
                scoreWidth = std::max(scoreWidth, LabelWidth(*label, score->text));
                scores.push_back(&score->gameObject());
            }
        auto* prize = item->prizeTxt.get();
        auto* label = prize ? prize->GetComponent<engine::ui::Text>() : nullptr;
        engine::Transform* cell = prize ? prize->transform().parent() : nullptr;
        engine::Transform* slot = cell ? cell->parent() : nullptr;
        if (!label || !slot) continue;
        slots.push_back(&slot->gameObject());
        prizes.push_back(&prize->gameObject());
        // A hidden prize cell doesn't widen the column, but its slot was collected above and still
        // gets the common width, so the columns line up across rows.
        if (cell->gameObject().activeSelf()) prizeWidth = std::max(prizeWidth, LabelWidth(*label, prize->text));
        if (auto* g = cell->gameObject().GetComponent<engine::ui::HorizontalLayoutGroup>())
            for (const auto& icon : {item->cashIcon, item->tokenIcon, item->PrizeIcon})
                if (auto* i = icon.get(); i && i->activeSelf())
                    if (auto* e = i->GetComponent<engine::ui::LayoutElement>())
                        prizeMark = std::max(prizeMark, e->preferredWidth + g->spacing);
    }
    // The caption joins the score cells so that heading and values get the same width.
    if (scoreCaption) scores.push_back(scoreCaption);
    for (auto* cell : scores) kit::SetWidth(*cell, scoreWidth);
    // Every slot must hold the widest mark plus the widest value, or the caption if that is wider.
    // With a mark of 28, values up to 50 and a caption of 60, slots are 78 and values 50; with a
    // caption of 90 they are 90 and 62.
    const float slotWidth = std::max(captionWidth(prizeCaption), prizeMark + prizeWidth);
    for (auto* p : prizes) kit::SetWidth(*p, slotWidth - prizeMark);
    for (auto* s : slots) kit::SetWidth(*s, slotWidth);
    if (prizeCaption) kit::SetWidth(*prizeCaption, slotWidth);
}

void ShowOwnRow(engine::GameObject& rows) {
    // Does nothing while the list is hidden, so callers that open the standings panel must call
    // this again once it is active.
    if (!rows.activeInHierarchy()) return;
    auto* scroll = rows.GetComponentInParent<engine::ui::ScrollRect>();
    if (!scroll) return;
    for (auto* item : rows.GetComponentsInChildren<LeaderboardItem>())
        if (item->own)
            if (auto* rt = item->GetComponent<engine::ui::RectTransform>()) {
                scroll->ScrollIntoView(*rt);
                return;
            }
}

}  // namespace platform
