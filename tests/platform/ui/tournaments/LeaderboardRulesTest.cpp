// The rules of the post-match leaderboard on their own: the video multiplier offer, the prize
// cell's text, the history date and the rich-text tags the platform writes.
#include "platform/ui/tournaments/LeaderboardScreens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using platform::DecideVideoOffer;
using A = platform::VideoOffer::Action;

// Checks the leaderboard's pure rules by calling them directly, with no window, server or fixture.
// Most checks are tables of input and expected output. In the offer table S is this match's score,
// H the best score if one is known, and V the current multiplier; vAfter is the V the rule must
// hand back. The date test is the exception in touching shared state, the process's time zone,
// which it puts back at the end.
struct OfferCase {
    const char* what;
    bool available, watched;
    long long S;
    std::optional<long long> H;
    int V;
    A action;
    int offered, vAfter;
};

// An offer has to beat the best strictly. With S 100 and H 250, x2 gives 200 and x3 gives 300, so
// x3 is offered; with H 300, x3 only equals it, so the offer is hidden and V returns to 2.
TEST(LeaderboardRules, VideoOfferFollowsTheRuleTable) {
    // Min 2, Max 4 throughout.
    const OfferCase cases[] = {
        {"below the best: x2 beats it", true, false, 100, 150, 2, A::Offer, 2, 2},
        {"below the best: x3 is needed, V becomes 3", true, false, 100, 250, 2, A::Offer, 3, 3},
        {"below the best: not even x3 beats it", true, false, 100, 300, 3, A::Hide, 0, 2},
        {"below the best resets a grown V to Min", true, false, 100, 150, 4, A::Offer, 2, 2},
        {"this match is the best: the current V", true, false, 200, 200, 2, A::Offer, 2, 2},
        {"this match is the best with a grown V", true, false, 200, 200, 3, A::Offer, 3, 3},
        {"score 0: no offer, V back to Min", true, false, 0, 150, 3, A::Hide, 0, 2},
        {"no video available, whatever the scores", false, false, 100, 150, 3, A::Hide, 0, 2},
        {"no video available with a video watched", false, true, 200, 200, 3, A::Hide, 0, 2},
        {"a video was watched: no second offer, V kept", true, true, 200, 200, 3, A::Hide, 0, 3},
        {"best 0: nothing changes", true, false, 100, 0, 3, A::Keep, 0, 3},
        {"no best known: no offer, V kept", true, false, 100, std::nullopt, 3, A::Hide, 0, 3},
        {"a multiplied score beyond 32 bits stays exact", true, false, 2000000000, 2000000000, 2, A::Offer, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto o = DecideVideoOffer(c.available, c.watched, c.S, c.H, 2, 4, c.V);
        EXPECT_EQ(o.action, c.action);
        // The multiplier is compared for offers alone, as the 0 in the other rows is a filler. V
        // is checked in every row.
        if (c.action == A::Offer) {
            EXPECT_EQ(o.multiplier, c.offered);
        }
        EXPECT_EQ(o.videoMultiplier, c.vAfter);
    }
}

// Fractions round up first (999.2 becomes 1000), and shortening starts above 1000, which itself
// stays whole. The K form cuts to one decimal instead of rounding: 1234567 gives 1234.5K. Text
// that is not wholly a number, such as "12abc", passes through unchanged.
TEST(LeaderboardRules, PrizeTextShortensThousandsAndRoundsUp) {
    const std::pair<const char*, const char*> cases[] = {
        {"1500", "1.5K"}, {"2000", "2K"},  {"1000", "1000"}, {"999.2", "1000"}, {"2.5", "3"},
        {"30", "30"},     {"abc", "abc"}, {"12abc", "12abc"}, {"1234567", "1234.5K"}, {"0", "0"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(platform::PrizeText(in), out) << in;
}

// A time without an offset is read as UTC and then shown in local time. An explicit offset is
// applied first: 23:30 at -01:00 on 31 December is 0:30 UTC on 1 January. Text that is no date
// comes back as it was.
TEST(LeaderboardRules, HistoryDateIsLocalWithoutLeadingZeros) {
    const char* saved = std::getenv("TZ");
    // The value is copied into a string because the pointer from getenv may no longer hold it
    // after setenv.
    const std::string old = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const std::pair<const char*, const char*> utc[] = {
        {"2020-03-05 14:07:09", "5/3/2020  14:7:9"},
        {"2020-03-05T14:07:09Z", "5/3/2020  14:7:9"},
        {"2020-03-05T14:07:09.250Z", "5/3/2020  14:7:9"},
        {"2020-03-05T16:07:09+02:00", "5/3/2020  14:7:9"},
        {"2020-12-31T23:30:00-01:00", "1/1/2021  0:30:0"},
        {"yesterday", "yesterday"},
        {"", ""},
    };
    for (const auto& [in, out] : utc) EXPECT_EQ(platform::HistoryDate(in), out) << in;
    setenv("TZ", "Asia/Kolkata", 1);  // +05:30, no summer time
    tzset();
    // 14:07:09 UTC plus 5:30 is 19:37:09, which proves the conversion to local time that the UTC
    // cases cannot show.
    EXPECT_EQ(platform::HistoryDate("2020-03-05 14:07:09"), "5/3/2020  19:37:9");
    // An unset TZ differs from an empty one, so it is removed again rather than set to "".
    if (saved)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Only the tag names change case: the value Orange keeps its capital, and a bare "<" in "a < b" is
// not taken for a tag.
TEST(LeaderboardRules, RichTagsReachTheToolkitInLowerCase) {
    EXPECT_EQ(platform::RichLabel::ToToolkit("<Size=55> Vanto </Size> \n E - sports Tournament"),
              "<size=55> Vanto </size> \n E - sports Tournament");
    EXPECT_EQ(platform::RichLabel::ToToolkit("Current Score: <Color=Orange>200</Color>"),
              "Current Score: <color=Orange>200</color>");
    EXPECT_EQ(platform::RichLabel::ToToolkit("a < b"), "a < b");
}

}  // namespace
