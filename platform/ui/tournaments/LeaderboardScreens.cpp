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
#include "platform/ads/AdsManager.h"
#include "platform/facade/PlatformServices.h"
#include "platform/facade/Quorvix.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/ScreenKit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>

namespace platform {
namespace {

void SetOn(const engine::Ref<engine::GameObject>& go, bool on) {
    if (auto* g = go.get()) g->SetActive(on);
}

void SetText(const engine::Ref<ShellText>& t, const std::string& text) {
    if (auto* s = t.get()) s->text = text;
}

ShellText* ChildText(engine::GameObject* holder, int index) {
    if (!holder || index >= holder->transform().childCount()) return nullptr;
    return holder->transform().GetChild(index).gameObject().GetComponent<ShellText>();
}

// Takes every row out of a list at once and destroys it at the end of the frame.
void ClearRows(engine::GameObject* holder) {
    if (!holder) return;
    std::vector<engine::GameObject*> rows;
    auto& t = holder->transform();
    for (int i = 0; i < t.childCount(); ++i) rows.push_back(&t.GetChild(i).gameObject());
    for (auto* row : rows) {
        row->SetActive(false);
        row->transform().SetParent(nullptr, false);
        engine::Destroy(*row);
    }
}

std::optional<std::int64_t> ReadWhole(std::string_view text) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string FormatBalance() {
    return QuorvixUtils::FormatGeneral(QuorvixPrefs::CurrentTokenBalance());
}

// The screen's balance follows every redraw of the balances (UpdateAllTokenTexts) while shown.
template <class Screen>
engine::EventHandle FollowBalance(Screen* screen) {
    engine::Ref<Screen> self(screen);
    return QuorvixUI::OnUpdateAllTokenTexts.Add([self] {
        if (auto* s = self.get()) s->UpdateCreditUI();
    });
}

void StopFollowingBalance(engine::EventHandle& handle) {
    QuorvixUI::OnUpdateAllTokenTexts.Remove(handle);
    handle = 0;
}

using kit::Bind;

}  // namespace

// ---- rich text ----

std::string RichLabel::ToToolkit(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '<') continue;
        size_t j = i + 1;
        if (j < out.size() && out[j] == '/') ++j;
        while (j < out.size() && std::isalpha(static_cast<unsigned char>(out[j]))) {
            out[j] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[j])));
            ++j;
        }
    }
    return out;
}

void RichLabel::LateUpdate() {
    auto* shown = GetComponent<engine::ui::Text>();
    if (!shown) return;
    std::string t = ToToolkit(text);
    if (shown->text() != t) shown->SetText(t);
}

// ---- rules ----

VideoOffer DecideVideoOffer(bool videoAvailable, bool watched, std::int64_t S, std::optional<std::int64_t> best,
                            int Min, int Max, int V) {
    using A = VideoOffer::Action;
    (void)Max;
    if (!videoAvailable) return {A::Hide, 0, Min};
    if (watched) return {A::Hide, 0, V};
    if (S < 1) return {A::Hide, 0, Min};
    if (!best) return {A::Hide, 0, V};
    const std::int64_t H = *best;
    if (H > S && H >= 1) {
        if (Min * S > H) return {A::Offer, Min, Min};
        if ((Min + 1) * S > H) return {A::Offer, Min + 1, Min + 1};
        return {A::Hide, 0, Min};
    }
    if (H >= 1 && H <= S) {
        if (V * S > H) return {A::Offer, V, V};
        return {A::Keep, 0, V};
    }
    return {A::Keep, 0, V};
}

std::string PrizeText(std::string_view prize) {
    double x = 0;
    auto [p, ec] = std::from_chars(prize.data(), prize.data() + prize.size(), x);
    if (prize.empty() || ec != std::errc() || p != prize.data() + prize.size() || !std::isfinite(x))
        return std::string(prize);
    if (x > 1000) {
        const double thousands = std::floor(x * 0.01) * 0.1;
        return QuorvixUtils::FormatGeneral(static_cast<float>(thousands)) + "K";
    }
    return std::to_string(static_cast<long long>(std::ceil(x)));
}

std::string HistoryDate(std::string_view s) {
    int Y = 0, M = 0, D = 0, h = 0, m = 0, sec = 0;
    char sep = 0;
    int used = 0;
    const std::string text(s);
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &Y, &M, &D, &sep, &h, &m, &sec, &used) != 7 ||
        (sep != ' ' && sep != 'T') || M < 1 || M > 12 || D < 1 || D > 31 || h > 23 || m > 59 || sec > 60)
        return text;
    std::string_view rest = s.substr(static_cast<size_t>(used));
    if (!rest.empty() && rest.front() == '.') {  // fractions of a second
        rest.remove_prefix(1);
        while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
    }
    long offset = 0;
    if (rest == "Z" || rest.empty()) {
        offset = 0;
    } else if ((rest.front() == '+' || rest.front() == '-') && (rest.size() == 6 || rest.size() == 5)) {
        const int sign = rest.front() == '-' ? -1 : 1;
        int oh = 0, om = 0;
        const std::string r(rest.substr(1));
        if (std::sscanf(r.c_str(), r.size() == 5 ? "%2d:%2d" : "%2d%2d", &oh, &om) != 2) return text;
        offset = sign * (oh * 3600L + om * 60L);
    } else {
        return text;
    }
    std::tm utc{};
    utc.tm_year = Y - 1900;
    utc.tm_mon = M - 1;
    utc.tm_mday = D;
    utc.tm_hour = h;
    utc.tm_min = m;
    utc.tm_sec = sec;
    const std::time_t t = timegm(&utc) - offset;
    std::tm local{};
    if (!localtime_r(&t, &local)) return text;
    return std::to_string(local.tm_mday) + "/" + std::to_string(local.tm_mon + 1) + "/" +
           std::to_string(local.tm_year + 1900) + "  " + std::to_string(local.tm_hour) + ":" +
           std::to_string(local.tm_min) + ":" + std::to_string(local.tm_sec);
}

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
    if (auto* prize = prizeTxt.get()) {
        engine::Transform* cell = prize->transform().parent();
        if (_PrizeTxt.empty()) {
            if (cell) cell->gameObject().SetActive(false);
        } else {
            if (_IsCash == 2) SetOn(PrizeIcon, true);
            if (_IsCash == 1) SetOn(tokenIcon, true);
            if (_IsCash == 0) SetOn(cashIcon, true);
            prize->text = PrizeText(_PrizeTxt);
        }
    }
    auto* ws = QuorvixWebService::Instance();
    auto fetch = [ws](const engine::Ref<ShellImage>& target, const std::string& url) {
        if (!ws) return;
        engine::Ref<ShellImage> to = target;
        ws->FetchImage(
            url,
            [to](std::shared_ptr<engine::render::Texture> tex) {
                auto* pic = to.get();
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
    if (!ui || userCode.empty()) return;
    if (auto* lobby = ui->tournamentLobbyScreenUI.get()) lobby->ShowViewProfileWindow(userCode);
}

void LeaderboardItem::MarkAsOwn() {
    own = true;
    if (auto* bg = valueBG.get())
        if (auto* img = bg->GetComponent<engine::ui::Image>()) img->color = kit::kCardHighlight;
    if (auto* key = keyBG.get())
        if (auto* img = key->GetComponent<engine::ui::Image>()) img->color = kit::kAccent;
    if (auto* name = userNameTxt.get())
        if (auto* t = name->GetComponent<engine::ui::Text>()) {
            t->color = kit::kAccentText;
            t->ellipsisTail = 6;  // a long name is cut before its " (you)"
        }
}

void LeaderboardItem::RemapReferences(const engine::CloneMap& map) {
    rankTxt = map.Remap(rankTxt);
    userNameTxt = map.Remap(userNameTxt);
    scoreTxt = map.Remap(scoreTxt);
    prizeTxt = map.Remap(prizeTxt);
    avatarPic = map.Remap(avatarPic);
    flagPic = map.Remap(flagPic);
    cashIcon = map.Remap(cashIcon);
    tokenIcon = map.Remap(tokenIcon);
    PrizeIcon = map.Remap(PrizeIcon);
    keyBG = map.Remap(keyBG);
    valueBG = map.Remap(valueBG);
    avatarInitialTxt = map.Remap(avatarInitialTxt);
}

void HistoryItem::SetValues(const std::string& score, const std::string& position, const std::string& date,
                            const std::string& tournamentName) {
    SetText(scoreTxt, score);
    SetText(positionTxt, position);
    SetText(dateTxt, date);
    SetText(trounamentNameTxt, tournamentName);
}

void HistoryItem::RemapReferences(const engine::CloneMap& map) {
    scoreTxt = map.Remap(scoreTxt);
    positionTxt = map.Remap(positionTxt);
    dateTxt = map.Remap(dateTxt);
    trounamentNameTxt = map.Remap(trounamentNameTxt);
}

void FillStandings(const LeaderboardResponseData& data, const engine::Template& rowTemplate,
                   const std::function<void(engine::GameObject&)>& add, bool ownRowBelow) {
    const std::string meCode = data.me ? data.me->code : std::string();
    bool meListed = false;
    auto addRow = [&](const LeaderboardData& e, bool isMe) {
        engine::GameObject& row = engine::Instantiate(rowTemplate);
        add(row);
        auto* item = row.GetComponent<LeaderboardItem>();
        if (!item) return;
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
    if (ownRowBelow && data.me && data.me->position > 0 && !meListed) addRow(*data.me, true);
}

namespace {

// The width a one-line label needs for `text` (canvas units), with a little to spare for glyphs
// hinted at another pixel size.
float LabelWidth(const engine::ui::Text& label, const std::string& text) {
    engine::ui::TextSettings s = label.settings();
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
        if (cell->gameObject().activeSelf()) prizeWidth = std::max(prizeWidth, LabelWidth(*label, prize->text));
        if (auto* g = cell->gameObject().GetComponent<engine::ui::HorizontalLayoutGroup>())
            for (const auto& icon : {item->cashIcon, item->tokenIcon, item->PrizeIcon})
                if (auto* i = icon.get(); i && i->activeSelf())
                    if (auto* e = i->GetComponent<engine::ui::LayoutElement>())
                        prizeMark = std::max(prizeMark, e->preferredWidth + g->spacing);
    }
    if (scoreCaption) scores.push_back(scoreCaption);
    for (auto* cell : scores) kit::SetWidth(*cell, scoreWidth);
    const float slotWidth = std::max(captionWidth(prizeCaption), prizeMark + prizeWidth);
    for (auto* p : prizes) kit::SetWidth(*p, slotWidth - prizeMark);
    for (auto* s : slots) kit::SetWidth(*s, slotWidth);
    if (prizeCaption) kit::SetWidth(*prizeCaption, slotWidth);
}

void ShowOwnRow(engine::GameObject& rows) {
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

// ---- the post-match leaderboard ----

TournamentLobbyScreenUI* LeaderboardWindowUI::Container() const {
    return gameObject().GetComponentInParent<TournamentLobbyScreenUI>();
}

void LeaderboardWindowUI::Awake() {
    if (!matchAssistant) {
        auto* existing = GetComponent<JoinMatchAssistant>();
        matchAssistant = existing ? *existing : gameObject().AddComponent<JoinMatchAssistant>();
    }
    Bind(continueBtn, this, &LeaderboardWindowUI::ContinueBtn_OnClick);
    Bind(playAgainBtn, this, &LeaderboardWindowUI::PlayAgainBtn_Click);
    Bind(doubleBtn, this, &LeaderboardWindowUI::DoubleBtn_OnClick);
    Bind(backBtn, this, &LeaderboardWindowUI::BackBtn_OnClick);
    Bind(lobbyBtn, this, &LeaderboardWindowUI::BackBtn_OnClick);
}

void LeaderboardWindowUI::OnEnable() {
    ShowHeader();
    TakeRequest();
    balanceHandler_ = FollowBalance(this);
}

void LeaderboardWindowUI::OnDisable() {
    StopFollowingBalance(balanceHandler_);
}

void LeaderboardWindowUI::Update() {
    auto* c = Container();
    if (c && c->leaderboardRequests != seenRequest_) TakeRequest();
}

void LeaderboardWindowUI::ShowHeader(std::optional<int> rank) {
    auto* panel = GameOverScreen.get();
    if (!panel || panel->transform().childCount() < 3) return;
    auto* m = QuorvixManager::Instance();
    auto* f = Quorvix::Instance();
    const auto t = f ? f->GetCurrentTournamentData() : std::nullopt;
    const std::string title = t ? t->name : (m ? m->m_GameName : std::string());
    // A tournament's name is longer than the game's: a size at which "Hourly Free Run" fits.
    const std::string header = "<Size=" + std::string(t ? "42" : "55") + "> " + title + " </Size> \n " +
                               (rank && *rank > 0 ? "Rank #" + std::to_string(*rank) : std::string("E - sports Tournament"));
    auto& third = panel->transform().GetChild(2).gameObject();
    if (auto* rich = third.GetComponent<RichLabel>()) rich->text = header;
    else if (auto* t = third.GetComponent<ShellText>()) t->text = header;
}

void LeaderboardWindowUI::TakeRequest() {
    auto* c = Container();
    if (!c) return;
    if (c->leaderboardRequests == seenRequest_ || !c->leaderboard) return;
    seenRequest_ = c->leaderboardRequests;
    const auto& r = *c->leaderboard;
    Init(r.gameType, r.rankingType, LeaderboardType::LEADERBOARD, r.score, r.level,
         r.level ? r.matchId : std::nullopt);
}

void LeaderboardWindowUI::Init(GameType gameType_, RankingType rankingType_, LeaderboardType leaderboardType_,
                               int withScore, const std::optional<std::string>& withLevel,
                               const std::optional<std::string>& /*matchId*/) {
    SetText(userTokensValueTxt, "N/A");
    if (!QuorvixPrefs::AccessToken().empty())
        if (auto* ws = QuorvixWebService::Instance()) {
            engine::Ref<LeaderboardWindowUI> self(this);
            ws->GetCredits(
                std::to_string(QuorvixPrefs::UserId()),
                [self](const CheckCreditsResponse& reply) {
                    if (!reply.IsSuccess() || !reply.data) return;
                    QuorvixPrefs::SetCurrentTokenBalance(reply.data->credits);
                    if (auto* s = self.get()) s->UpdateCreditUI();
                },
                [](const std::string&) { engine::Log::Info("Getting credits FAILED"); });
        }
    SetOn(GameOverScreen, false);
    SetOn(LeaderboardScreen, false);
    SetOn(WatchedDoublerAd, false);
    SetOn(DoublePointsWithAd, false);

    score = m_CurrentScore = withScore;
    gameType = gameType_;
    rankingType = rankingType_;
    leaderboardType = leaderboardType_;

    const std::string panelScore = "Current Score: <Color=Orange>" + std::to_string(score) + "</Color>";
    if (!hasWatchedDoublePoints) {
        if (withLevel) {
            SetText(scoreValueText, std::to_string(score));
            if (auto* l = leaderboardPanelScoreValueText.get()) l->text = panelScore;
        }
        SetOn(GameOverScreen, true);
    } else if (auto* l = leaderboardPanelScoreValueText.get()) {
        l->text = panelScore;
    }
    {
        auto* f = Quorvix::Instance();
        const auto t = f ? f->GetCurrentTournamentData() : std::nullopt;
        if (auto* name = tournamentNameTxt.get()) name->text = t ? t->name : std::string();
        // PLAY AGAIN shows the fee it takes.
        if (auto* b = playAgainBtn.get())
            if (auto* caption = kit::Caption(*b)) caption->text = QuorvixUtils::WithFee("PLAY AGAIN", t ? t->entryFee : 0);
    }
    RequestLeaderboard(gameType, leaderboardType, rankingType);
    if (auto& gps = PlatformServices::Current().initLocation) gps(true);
}

void LeaderboardWindowUI::RequestLeaderboard(GameType gameType_, LeaderboardType leaderboardType_,
                                             RankingType rankingType_) {
    ClearRows(HighScoreView.get());
    gameType = gameType_;
    leaderboardType = leaderboardType_;
    rankingType = rankingType_;
    if (rankingType == RankingType::HISTORY) return;
    auto* ws = QuorvixWebService::Instance();
    auto* f = Quorvix::Instance();
    if (!ws || !f) return;
    SetOn(loadingView, true);
    const auto current = f->GetCurrentTournamentData();
    // A tournament the list does not name is still the one that was played.
    const int tournamentId = current ? current->id : f->CurrentTournamentId;
    const int request = ++standingsRequest_;
    engine::Ref<LeaderboardWindowUI> self(this);
    ws->ViewLeaderboard(
        f->GameUID(), tournamentId, "", "", gameType,
        [self, request](const ViewLeaderboardResponse& reply) {
            auto* s = self.get();
            if (!s || request != s->standingsRequest_) return;  // a newer request is on its way
            if (reply.IsSuccess() && reply.data) {
                if (auto* rows = s->HighScoreView.get(); rows && s->leaderboardItemPrefab)
                {
                    FillStandings(*reply.data, *s->leaderboardItemPrefab, [rows](engine::GameObject& row) {
                        row.transform().SetParent(&rows->transform(), false);
                    });
                    FitScoreColumn(*rows, s->columnCaptions.get());
                    ShowOwnRow(*rows);
                }
                const auto& me = reply.data->me;
                s->m_CurrentHighscore = me && me->score ? std::to_string(*me->score) : std::string();
                if (me) s->ShowHeader(me->position);
            }
            SetOn(s->loadingView, false);
            s->RewardMultiplierLogic(s->m_CurrentScore);
            if (s->hasWatchedDoublePoints) {
                SetOn(s->GameOverScreen, false);
                SetOn(s->LeaderboardScreen, true);
                if (auto* rows = s->HighScoreView.get()) ShowOwnRow(*rows);
            }
        },
        [self, request](const std::string& error) {
            auto* s = self.get();
            if (!s || request != s->standingsRequest_) return;
            s->HideRewardButtonsAndResetMultiplier();
            SetOn(s->loadingView, false);
            // After a watched video the game-over panel stays closed: the standings panel keeps
            // the player's way on (play again, lobby).
            if (s->hasWatchedDoublePoints) SetOn(s->LeaderboardScreen, true);
            engine::Log::Error("Leaderboard not loaded: {}", error);
        });
}

void LeaderboardWindowUI::RewardMultiplierLogic(int S) {
    auto* ads = AdsManager::Instance();
    const bool available = ads && ads->IsRewardedVideoAvailable();
    const int Min = ads ? ads->m_MinMultiplier : 2;
    const int Max = ads ? ads->m_MaxMultiplier : 4;
    const int V = ads ? ads->m_VideRewardMultiplier : Min;
    const auto offer = DecideVideoOffer(available, hasWatchedDoublePoints, S, ReadWhole(m_CurrentHighscore), Min,
                                        Max, V);
    if (ads) ads->m_VideRewardMultiplier = offer.videoMultiplier;
    switch (offer.action) {
        case VideoOffer::Action::Hide:
            HideRewardButtonsAndResetMultiplier();
            break;
        case VideoOffer::Action::Offer:
            ShowOffer(offer.multiplier);
            break;
        case VideoOffer::Action::Keep:
            break;
    }
}

void LeaderboardWindowUI::SetOfferTexts(engine::GameObject* holder, int multiplier) {
    if (auto* t = ChildText(holder, 1)) t->text = "x" + std::to_string(multiplier);
    if (auto* t = ChildText(holder, 2)) t->text = std::to_string(static_cast<std::int64_t>(multiplier) * m_CurrentScore);
}

void LeaderboardWindowUI::ShowOffer(int multiplier) {
    if (auto* badge = HasNotWatchedDoublerAd.get(); badge && badge->transform().childCount() > 0)
        SetOfferTexts(&badge->transform().GetChild(0).gameObject(), multiplier);
    SetOfferTexts(DoublePointsWithAd.get(), multiplier);
    SetOn(HasNotWatchedDoublerAd, true);
    SetOn(DoublePointsWithAd, true);
    SetOn(WatchedDoublerAd, false);
}

void LeaderboardWindowUI::HideRewardButtonsAndResetMultiplier() {
    SetOn(WatchedDoublerAd, true);
    SetOn(HasNotWatchedDoublerAd, false);
    SetOn(DoublePointsWithAd, false);
}

void LeaderboardWindowUI::DoubleBtn_OnClick() {
    auto* ads = AdsManager::Instance();
    if (!ads || hasWatchedDoublePoints) return;
    ads->SendAttributionEvent("VideoAdForDoubleScore");
    engine::Ref<LeaderboardWindowUI> self(this);
    ads->ApiCall_FullScreen([self](bool needThirdPartyAd) {
        auto* s = self.get();
        auto* a = AdsManager::Instance();
        if (!s) return;
        if (needThirdPartyAd) {
            if (a)
                a->ShowRewardedVideo(
                    [self] {
                        if (auto* w = self.get()) w->OnDoublerVideoRewarded();
                    },
                    false);
        } else {
            // The own ad is on screen: it pays at once.
            s->OnDoublerVideoRewarded();
        }
    });
}

void LeaderboardWindowUI::OnDoublerVideoRewarded() {
    // One multiplied save per result: a second reward (a second video, or an own ad and a video)
    // would be a third save of the match, which the server refuses.
    if (hasWatchedDoublePoints) return;
    hasWatchedDoublePoints = true;
    RewardStep();
}

void LeaderboardWindowUI::RewardStep() {
    SetOn(HasNotWatchedDoublerAd, false);
    SetOn(WatchedDoublerAd, false);
    SetOn(DoublePointsWithAd, false);
    auto* ads = AdsManager::Instance();
    auto* m = QuorvixManager::Instance();
    const int Min = ads ? ads->m_MinMultiplier : 2;
    const int Max = ads ? ads->m_MaxMultiplier : 4;
    const int V = ads ? ads->m_VideRewardMultiplier : Min;
    if (auto* f = Quorvix::Instance())
        f->SaveScore(V * score, "Level " + std::to_string(m ? m->m_LevelID : 0),
                     m ? m->m_GameType : GameType::OFFLINE, nullptr, nullptr);
    if (ads) ads->m_VideRewardMultiplier = std::clamp(V + 1, Min, Max);
    engine::Log::Info("ShowRewardedVideo - CALLBACK FINISHED");
}

void LeaderboardWindowUI::ContinueBtn_OnClick() {
    SetOn(GameOverScreen, false);
    SetOn(LeaderboardScreen, true);
    if (auto* rows = HighScoreView.get()) ShowOwnRow(*rows);
    auto* m = QuorvixManager::Instance();
    auto* ads = AdsManager::Instance();
    if (m && !m->m_IsPayedTournament && ads) {
        auto* f = Quorvix::Instance();
        const auto& settings = f ? f->m_GameAdSettings : std::optional<GameAdSettings>{};
        ads->CountOpportunity(ads->m_FreeTournamentContinueCount,
                              settings ? std::optional<int>(settings->f2pGamesPlayed) : std::nullopt);
    }
}

void LeaderboardWindowUI::PlayAgainBtn_Click() {
    // One entry per tap: while a request runs (the save, or an entry already on its way) a
    // second tap would enter, and pay for, the tournament twice.
    if (auto* ui = QuorvixUI::Instance(); ui && ui->loadingBar && ui->loadingBar->IsShown()) return;
    hasWatchedDoublePoints = false;
    if (auto* a = matchAssistant.get()) a->ReplayTournamentMatch();
}

void LeaderboardWindowUI::BackBtn_OnClick() {
    if (auto* f = Quorvix::Instance()) f->currentTournamentToken.clear();
    hasWatchedDoublePoints = false;
    if (auto* ui = QuorvixUI::Instance()) {
        ui->EnableUI(true);
        ui->ShowTournamentLobby();
    }
}

void LeaderboardWindowUI::UpdateCreditUI() {
    SetText(userTokensValueTxt, FormatBalance());
}

void LeaderboardWindowUI::RemapReferences(const engine::CloneMap& map) {
    userTokensValueTxt = map.Remap(userTokensValueTxt);
    scoreValueText = map.Remap(scoreValueText);
    leaderboardPanelScoreValueText = map.Remap(leaderboardPanelScoreValueText);
    loadingView = map.Remap(loadingView);
    GameOverScreen = map.Remap(GameOverScreen);
    LeaderboardScreen = map.Remap(LeaderboardScreen);
    HighScoreView = map.Remap(HighScoreView);
    DoublePointsWithAd = map.Remap(DoublePointsWithAd);
    HasNotWatchedDoublerAd = map.Remap(HasNotWatchedDoublerAd);
    WatchedDoublerAd = map.Remap(WatchedDoublerAd);
    continueBtn = map.Remap(continueBtn);
    playAgainBtn = map.Remap(playAgainBtn);
    doubleBtn = map.Remap(doubleBtn);
    backBtn = map.Remap(backBtn);
    lobbyBtn = map.Remap(lobbyBtn);
    tournamentNameTxt = map.Remap(tournamentNameTxt);
    columnCaptions = map.Remap(columnCaptions);
    matchAssistant = map.Remap(matchAssistant);
}

// ---- rankings and history ----

TournamentLobbyScreenUI* TournamentRankingAndHistoryWindowUI::Container() const {
    return gameObject().GetComponentInParent<TournamentLobbyScreenUI>();
}

void TournamentRankingAndHistoryWindowUI::Awake() {
    Bind(verifyAcctBtn, this, &TournamentRankingAndHistoryWindowUI::VerifyAccountBtn_OnClick);
    Bind(backBtn, this, &TournamentRankingAndHistoryWindowUI::BackBtn_OnClick);
}

void TournamentRankingAndHistoryWindowUI::OnEnable() {
    if (!QuorvixPrefs::IsRegisteredQuorvixUser()) {
        SetText(verifyAcctViewTextLabel, "Register your account to view your game history");
        SetText(verifyAcctViewButtonTextLabel, "Register now");
    }
    UpdateCreditUI();
    TakeRequest();
    balanceHandler_ = FollowBalance(this);
}

void TournamentRankingAndHistoryWindowUI::OnDisable() {
    StopFollowingBalance(balanceHandler_);
}

void TournamentRankingAndHistoryWindowUI::Update() {
    auto* c = Container();
    if (c && c->rankingRequests != seenRequest_) TakeRequest();
}

void TournamentRankingAndHistoryWindowUI::TakeRequest() {
    auto* c = Container();
    if (!c) return;
    if (c->rankingRequests == seenRequest_ || !c->leaderboard) return;
    seenRequest_ = c->rankingRequests;
    Init(c->leaderboard->gameType, c->leaderboard->rankingType, c->rankingTournament, LeaderboardType::LEADERBOARD);
}

void TournamentRankingAndHistoryWindowUI::Init(GameType gameType_, RankingType rankingType_,
                                               const std::optional<LevelsResponseData>& levelInfo,
                                               LeaderboardType leaderboardType_) {
    gameType = gameType_;
    leaderboardType = leaderboardType_;
    if (levelInfo) SetText(leaderboardTitleTxt, levelInfo->name);
    if (rankingType_ == RankingType::HISTORY) {
        SetText(panelTitleTxt, "HISTORY");
        SetText(leaderboardTitleTxt, "");
    } else {
        SetText(panelTitleTxt, "LEADERBOARD");
    }
    rankingType = rankingType_;
    RequestLeaderboard(gameType, LeaderboardType::LEADERBOARD, rankingType);
}

void TournamentRankingAndHistoryWindowUI::ShowEmpty(bool empty, const std::string& text) {
    if (auto* e = emptyTxt.get()) {
        e->text = text;
        e->gameObject().SetActive(empty);
    }
}

void TournamentRankingAndHistoryWindowUI::RequestLeaderboard(GameType gameType_, LeaderboardType leaderboardType_,
                                                             RankingType rankingType_) {
    if (auto* l = rankingListBox.get()) l->ClearList();
    if (auto* l = historyListBox.get()) l->ClearList();
    ShowEmpty(false, "");
    gameType = gameType_;
    leaderboardType = leaderboardType_;
    rankingType = rankingType_;
    auto setList = [](const engine::Ref<ListBox>& list, bool on) {
        if (auto* l = list.get()) l->gameObject().SetActive(on);
    };
    if (rankingType == RankingType::HISTORY) {
        if (!QuorvixPrefs::IsRegisteredQuorvixUser()) {
            SetOn(verifyAcctView, true);
            setList(rankingListBox, false);
            setList(historyListBox, false);
            SetOn(loadingView, false);
            ++listRequest_;  // a reply still on its way is no longer wanted
            return;
        }
        setList(historyListBox, true);
        setList(rankingListBox, false);
        SetOn(verifyAcctView, false);
        auto* ws = QuorvixWebService::Instance();
        auto* f = Quorvix::Instance();
        if (!ws || !f) return;
        SetOn(loadingView, true);
        const int request = ++listRequest_;
        engine::Ref<TournamentRankingAndHistoryWindowUI> self(this);
        ws->ViewScoreboard(
            f->GameUID(), true, gameType, "",
            [self, request](const ViewScoreboardResponse& reply) {
                auto* s = self.get();
                if (!s || request != s->listRequest_) return;
                SetOn(s->loadingView, false);
                if (!reply.IsSuccess()) return;
                auto* list = s->historyListBox.get();
                int i = 0;
                for (const auto& e : reply.data) {
                    if (!list || !s->historyItemPrefab) break;
                    engine::GameObject& row = engine::Instantiate(*s->historyItemPrefab);
                    list->AddItem(row);
                    if (auto* item = row.GetComponent<HistoryItem>())
                        item->SetValues(std::to_string(e.score), std::to_string(++i), HistoryDate(e.created_at),
                                        e.name);
                }
                s->ShowEmpty(reply.data.empty(), "No games played yet");
            },
            [self, request](const std::string& error) {
                auto* s = self.get();
                if (!s || request != s->listRequest_) return;
                SetOn(s->loadingView, false);
                engine::Log::Error("History not loaded: {}", error);
            });
        return;
    }
    setList(rankingListBox, true);
    setList(historyListBox, false);
    SetOn(verifyAcctView, false);
    RequestStandings();
}

void TournamentRankingAndHistoryWindowUI::RequestStandings() {
    auto* ws = QuorvixWebService::Instance();
    auto* f = Quorvix::Instance();
    if (!ws || !f) return;
    SetOn(loadingView, true);
    const auto current = f->GetCurrentTournamentData();
    const int tournamentId = current ? current->id : f->CurrentTournamentId;
    const int request = ++listRequest_;
    engine::Ref<TournamentRankingAndHistoryWindowUI> self(this);
    ws->ViewLeaderboard(
        f->GameUID(), tournamentId, "", "", gameType,
        [self, request](const ViewLeaderboardResponse& reply) {
            auto* s = self.get();
            if (!s || request != s->listRequest_) return;
            SetOn(s->loadingView, false);
            if (!reply.IsSuccess() || !reply.data) return;
            auto* list = s->rankingListBox.get();
            if (list && s->leaderboardItemPrefab) {
                FillStandings(*reply.data, *s->leaderboardItemPrefab,
                              [list](engine::GameObject& row) { list->AddItem(row); });
                if (auto* rows = list->GetItem()) {
                    FitScoreColumn(*rows, s->columnCaptions.get());
                    ShowOwnRow(*rows);
                }
            }
            s->ShowEmpty(reply.data->players.empty() && !(reply.data->me && reply.data->me->position > 0),
                         "No scores yet. Be the first!");
        },
        [self, request](const std::string& error) {
            auto* s = self.get();
            if (!s || request != s->listRequest_) return;
            SetOn(s->loadingView, false);
            engine::Log::Error("Leaderboard not loaded: {}", error);
        });
}

void TournamentRankingAndHistoryWindowUI::SetVerifyAcctViewVisibility() {
    const int status = QuorvixPrefs::UserStatus();
    const bool verified = status == static_cast<int>(RegistationStatus::EMAILCONFIRMED) ||
                          status == static_cast<int>(RegistationStatus::PHONEREGISTERED) ||
                          status == static_cast<int>(RegistationStatus::FBREGISTERED);
    if (!verified) {
        SetOn(verifyAcctView, true);
        return;
    }
    SetOn(verifyAcctView, false);
    RequestStandings();
}

void TournamentRankingAndHistoryWindowUI::VerifyAccountBtn_OnClick() {
    auto* ui = QuorvixUI::Instance();
    if (!ui) return;
    if (!QuorvixPrefs::IsRegisteredQuorvixUser()) {
        ui->ShowLandingWindow(false, false);
        return;
    }
    const bool hasEmail = !QuorvixPrefs::Email().empty();
    const bool phoneVerified = QuorvixPrefs::IsPhoneVerified();
    auto* ws = QuorvixWebService::Instance();
    if (hasEmail && phoneVerified) {
        ui->ShowAlertDialog(
            verifyAccountIcon, "Verify Account", "Please select your preferred method of account verification",
            "Email", "Phone",
            [] {
                if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
            },
            [] {
                if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
            });
        return;
    }
    if (!ws) return;
    auto done = [](const auto&) {
        if (auto* u = QuorvixUI::Instance()) {
            u->HideLoadingBar();
            u->ShowPopup("SUCCESS", "Please check your email for a verification link.");
        }
    };
    auto failed = [](const std::string& error) {
        if (auto* u = QuorvixUI::Instance()) {
            u->HideLoadingBar();
            u->ShowPopup("ERROR", error);
        }
    };
    if (hasEmail) {
        ui->ShowLoadingBar();
        ws->ResendEmailVerification(done, failed);
    } else if (phoneVerified) {
        ui->ShowLoadingBar();
        ws->LoginPhone(
            QuorvixPrefs::PhoneNumber(),
            [](const LoginResponse&) {
                if (auto* u = QuorvixUI::Instance()) {
                    u->HideLoadingBar();
                    u->ShowPopup("SUCCESS", "We sent a verification code to your phone.");
                }
            },
            failed);
    }
}

void TournamentRankingAndHistoryWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

void TournamentRankingAndHistoryWindowUI::UpdateCreditUI() {
    SetText(userTokensValueTxt, FormatBalance());
}

void TournamentRankingAndHistoryWindowUI::RemapReferences(const engine::CloneMap& map) {
    userTokensValueTxt = map.Remap(userTokensValueTxt);
    leaderboardTitleTxt = map.Remap(leaderboardTitleTxt);
    panelTitleTxt = map.Remap(panelTitleTxt);
    rankingListBox = map.Remap(rankingListBox);
    historyListBox = map.Remap(historyListBox);
    verifyAcctView = map.Remap(verifyAcctView);
    loadingView = map.Remap(loadingView);
    verifyAcctViewTextLabel = map.Remap(verifyAcctViewTextLabel);
    verifyAcctViewButtonTextLabel = map.Remap(verifyAcctViewButtonTextLabel);
    verifyAcctBtn = map.Remap(verifyAcctBtn);
    backBtn = map.Remap(backBtn);
    emptyTxt = map.Remap(emptyTxt);
    columnCaptions = map.Remap(columnCaptions);
}

}  // namespace platform
