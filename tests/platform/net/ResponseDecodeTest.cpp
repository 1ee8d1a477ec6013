#include "platform/net/Responses.h"

#include <gtest/gtest.h>

using platform::QuorvixJsonHelper;
using namespace platform;

namespace {

template <class T>
std::optional<T> Decode(const std::string& text) {
    return QuorvixJsonHelper::FromJson<T>(text);
}

}  // namespace

TEST(ResponseDecode, SuccessIsOnlyTheExactTextTrue) {
    struct Case {
        const char* body;
        bool decodes;
        bool success;
    };
    const Case cases[] = {
        {R"({"success":"true"})", true, true},
        {R"({"success":"true","message":"ok","extra":[1,{"a":null}]})", true, true},
        {R"({"success":"false","message":"No"})", true, false},
        {R"({"success":"True"})", true, false},
        {R"({"success":"true "})", true, false},
        {R"({"message":"no success member"})", true, false},
        {R"({"success":null})", true, false},
        {R"({"success":true})", true, true},  // a boolean is read as its text
        {R"({"success":false})", true, false},
        {R"({"success":1})", true, false},  // "1" is not "true"
        {R"({"success":[true]})", false, false},
    };
    for (const auto& c : cases) {
        const auto r = Decode<Response>(c.body);
        ASSERT_EQ(r.has_value(), c.decodes) << c.body;
        if (r) {
            EXPECT_EQ(r->IsSuccess(), c.success) << c.body;
        }
    }
}

TEST(ResponseDecode, ReplyWithOnlySuccessLeavesDataAbsent) {
    const auto r = Decode<LoginResponse>(R"({"success":"true"})");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->IsSuccess());
    EXPECT_FALSE(r->data.has_value());
    const auto levels = Decode<LevelsResponse>(R"({"success":"true","data":null})");
    ASSERT_TRUE(levels);
    EXPECT_TRUE(levels->data.empty());
}

TEST(ResponseDecode, BadReplyTextsFail) {
    const char* bad[] = {
        "",
        "<html><body>502 Bad Gateway</body></html>",
        R"({"success":"true","data":{"token":"abc")",  // truncated
        R"({"success":"true","data":[{"id":"five"}]})",  // id as a text that is no number
        R"({"success":"true","data":{"id":1}})",       // object where a list belongs
        R"(["success","true"])",
    };
    for (const char* text : bad) EXPECT_FALSE(Decode<LevelsResponse>(text).has_value()) << text;
}

TEST(ResponseDecode, AccountRecords) {
    const auto guest = Decode<RegisterFirstTimeResponse>(
        R"({"success":"true","message":"","data":{"username":"Guest_1","token":"t1","refresh":"r1","userId":77,"sms":true,"x":1}})");
    ASSERT_TRUE(guest && guest->data);
    EXPECT_EQ(guest->data->username, "Guest_1");
    EXPECT_EQ(guest->data->token, "t1");
    EXPECT_EQ(guest->data->refresh, "r1");
    EXPECT_EQ(guest->data->userId, 77);
    EXPECT_TRUE(guest->data->sms);

    const auto login = Decode<LoginResponse>(
        R"({"success":"true","data":{"id":9,"username":"Ann","token":"t","refresh":"r","gender":1,"date_of_birth":null,)"
        R"("facebook_login_id":{"x":1},"role_id":"2","client_balance":5,"image":"http://i","phone_verified":true,"status_id":1}})");
    ASSERT_TRUE(login && login->data);
    EXPECT_EQ(login->data->id, 9);
    EXPECT_EQ(login->data->image, "http://i");
    EXPECT_EQ(login->data->gender, 1);  // "any" members are kept as they came
    EXPECT_TRUE(login->data->date_of_birth.is_null());

    const auto reg =
        Decode<RegisterResponse>(R"({"success":"true","data":{"id":3,"email":"a@b.cd","status_id":5}})");
    ASSERT_TRUE(reg && reg->data);
    EXPECT_EQ(reg->data->status_id, 5);

    const auto edit = Decode<EditProfileResponse>(
        R"({"success":"true","data":{"id":3,"username":"Bo","client_balance":2,"role_id":"1","phone_verified":false}})");
    ASSERT_TRUE(edit && edit->data);
    EXPECT_EQ(edit->data->username, "Bo");

    const auto refresh =
        Decode<RefreshAccessTokenResponse>(R"({"success":"true","data":{"token":"n1","refresh":"n2"}})");
    ASSERT_TRUE(refresh && refresh->data);
    EXPECT_EQ(refresh->data->refresh, "n2");
}

TEST(ResponseDecode, ProfileCountersStartAtZeroAndNullClearsThem) {
    const auto absent =
        Decode<ViewProfileResponse>(R"({"success":"true","data":{"username":"Ann","clientBalance":12.5}})");
    ASSERT_TRUE(absent && absent->data);
    const ViewProfileData& p = *absent->data;
    EXPECT_EQ(p.clientBalance, 12.5f);
    EXPECT_EQ(p.tournamentsWon, 0);
    EXPECT_EQ(p.tournamentsEntered, 0);
    EXPECT_EQ(p.highestRank, 0);
    EXPECT_EQ(p.practiceGames, 0);
    EXPECT_EQ(p.highestPracticeScore, 0.0);
    EXPECT_EQ(p.highestTournamentScore, 0.0);
    EXPECT_FALSE(p.status.has_value());  // stored as 7 by the profile readers
    EXPECT_FALSE(p.isPhoneVerified);

    const auto nulls = Decode<ViewProfileResponse>(
        R"({"success":"true","data":{"status":null,"tournamentsEntered":null,"practiceGames":4,)"
        R"("highestTournamentScore":null,"highestPracticeScore":1234.5,"isPhoneVerified":true,"status":11}})");
    ASSERT_TRUE(nulls && nulls->data);
    EXPECT_EQ(nulls->data->status, 11);  // the later duplicate member wins
    EXPECT_FALSE(nulls->data->tournamentsEntered.has_value());
    EXPECT_EQ(nulls->data->practiceGames, 4);
    EXPECT_FALSE(nulls->data->highestTournamentScore.has_value());
    EXPECT_EQ(nulls->data->highestPracticeScore, 1234.5);
    EXPECT_TRUE(nulls->data->isPhoneVerified);

    // The obvious other forms of a scalar are read; others still fail the reply.
    const auto asText = Decode<ViewProfileResponse>(R"({"data":{"status":"7","isPhoneVerified":"true"}})");
    ASSERT_TRUE(asText && asText->data);
    EXPECT_EQ(asText->data->status, 7);
    EXPECT_TRUE(asText->data->isPhoneVerified);
    EXPECT_FALSE(Decode<ViewProfileResponse>(R"({"data":{"status":"seven"}})").has_value());
    EXPECT_FALSE(Decode<ViewProfileResponse>(R"({"data":{"isPhoneVerified":"yes"}})").has_value());
}

TEST(ResponseDecode, TournamentAndMatchRecords) {
    const auto levels = Decode<LevelsResponse>(R"({"success":"true","data":[
        {"cash_tournament":true,"id":17,"name":"Daily","entryFee":2.5,"secondsLeft":3600,"secondsToStart":0,
         "f2p":false,"imageUrl":"","payout":"$50","askPassword":true,
         "payouts":{"name":"Top","data":[{"position":1,"amount":"$30"},{"position":2,"amount":"$20"}]}},
        {"id":18,"entryFee":0,"f2p":true,"payouts":null}]})");
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->data.size(), 2u);
    const LevelsResponseData& t = levels->data[0];
    EXPECT_TRUE(t.cash_tournament);
    EXPECT_EQ(t.id, 17);
    EXPECT_EQ(t.entryFee, 2.5f);
    EXPECT_TRUE(t.askPassword);
    ASSERT_TRUE(t.payouts);
    ASSERT_EQ(t.payouts->data.size(), 2u);
    EXPECT_EQ(t.payouts->data[1].amount, "$20");
    EXPECT_TRUE(levels->data[1].f2p);
    EXPECT_FALSE(levels->data[1].payouts.has_value());

    const auto join = Decode<JoinMatchResponse>(
        R"({"success":"true","data":{"token":"mt","metaData":{"level":"3","seed":"x"}},)"
        R"("gameAdSettings":{"p2pGamesPlayed":3,"f2pGamesPlayed":2,"appVersion":"1","platform":"Android"}})");
    ASSERT_TRUE(join && join->data && join->gameAdSettings);
    EXPECT_EQ(join->data->token, "mt");
    ASSERT_TRUE(join->data->metaData);
    EXPECT_EQ(join->data->metaData->at("level"), "3");
    EXPECT_EQ(join->gameAdSettings->p2pGamesPlayed, 3);
    EXPECT_EQ(join->gameAdSettings->f2pGamesPlayed, 2);

    const auto plainLevel =
        Decode<JoinMatchResponse>(R"({"success":"true","data":{"token":"mt","level":"5"}})");
    ASSERT_TRUE(plainLevel && plainLevel->data);
    EXPECT_FALSE(plainLevel->data->metaData.has_value());
    EXPECT_EQ(plainLevel->data->level, "5");
    EXPECT_FALSE(plainLevel->gameAdSettings.has_value());

    const auto rules = Decode<TournamentRulesResponse>(
        R"({"success":"true","data":[{"sequence":"1","description":"Play"},{"sequence":"2","description":"Win"}]})");
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->data.size(), 2u);
    EXPECT_EQ(rules->data[1].description, "Win");

    const auto terms =
        Decode<TermsOrPrivacyPolicyResponse>(R"({"success":"true","data":{"description":"<b>Terms</b>"}})");
    ASSERT_TRUE(terms && terms->data);
    EXPECT_EQ(terms->data->description, "<b>Terms</b>");
}

TEST(ResponseDecode, LeaderboardRecords) {
    const auto board = Decode<ViewLeaderboardResponse>(R"({"success":"true","total_pages":3,"data":{
        "players":[{"score":9007199254740993,"username":"Ann","position":1,"code":"C1","isCash":1,"payoutAmount":"$5"},
                   {"score":null,"username":"Bo","position":2,"code":"C2"}],
        "me":{"score":10,"username":"Me","position":40,"code":"C9","flag":"http://f"}}})");
    ASSERT_TRUE(board && board->data);
    EXPECT_EQ(board->total_pages, 3);
    ASSERT_EQ(board->data->players.size(), 2u);
    EXPECT_EQ(board->data->players[0].score, 9007199254740993LL);
    EXPECT_FALSE(board->data->players[1].score.has_value());
    ASSERT_TRUE(board->data->me);
    EXPECT_EQ(board->data->me->position, 40);

    const auto last =
        Decode<LastTournamentResultResponse>(R"({"success":"true","total_pages":1,"data":{"players":[]}})");
    ASSERT_TRUE(last && last->data);
    EXPECT_FALSE(last->data->me.has_value());

    const auto scores = Decode<ViewScoreboardResponse>(
        R"({"success":"true","total_pages":2,"data":[{"score":1234,"created_at":"2026-12-01 10:00:00","name":"Daily"}]})");
    ASSERT_TRUE(scores);
    ASSERT_EQ(scores->data.size(), 1u);
    EXPECT_EQ(scores->data[0].score, 1234);
    EXPECT_EQ(scores->data[0].created_at, "2026-12-01 10:00:00");
}

TEST(ResponseDecode, TokenRecords) {
    const auto credits = Decode<CheckCreditsResponse>(R"({"success":"true","data":{"credits":7.5}})");
    ASSERT_TRUE(credits && credits->data);
    EXPECT_EQ(credits->data->credits, 7.5f);
    const auto free = Decode<GetFreeTokensCountResponse>(R"({"success":"true","data":{"tokens":3}})");
    ASSERT_TRUE(free && free->data);
    EXPECT_EQ(free->data->tokens, 3.0f);
    const auto buy = Decode<BuyTokensResponse>(R"({"success":"true","data":"saved"})");
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->data, "saved");
    EXPECT_TRUE(Decode<OfferwallTokensResponse>(R"({"success":"false","message":"dup"})").has_value());
    for (const char* plain : {R"({"success":"true"})"}) {
        EXPECT_TRUE(Decode<SaveScoreResponse>(plain));
        EXPECT_TRUE(Decode<UpdatePasswordResponse>(plain));
        EXPECT_TRUE(Decode<LogoutResponse>(plain));
        EXPECT_TRUE(Decode<GetPasswordCheckResponse>(plain));
    }
}

TEST(ResponseDecode, RecordsSerialiseThroughTheirOwnType) {
    RefreshAccessTokenResponse r;
    r.success = "true";
    r.data = RefreshAccessTokenResponseData{"t", "r"};
    const Response& base = r;
    EXPECT_EQ(base.ToJson(), R"({"success":"true","message":"","data":{"token":"t","refresh":"r"}})");
    // What is written reads back the same.
    const auto back = Decode<RefreshAccessTokenResponse>(base.ToJson());
    ASSERT_TRUE(back && back->data);
    EXPECT_EQ(back->data->token, "t");
}
