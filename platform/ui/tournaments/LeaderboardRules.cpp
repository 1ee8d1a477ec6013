/*
 * Holds the text and number rules behind the leaderboard: tag clean-up for rich labels, the choice
 * of video offer, and the wording of prizes and dates. RichLabel converts its text field each
 * frame and passes on changes; the other functions keep no state. PrizeText and HistoryDate return
 * text they can't read unchanged, so odd server data still shows.
 */
#include "platform/ui/tournaments/LeaderboardScreens.h"

#include "engine/ui/Text.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/ui/shell/ScreenKit.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>

namespace platform {

using kit::Bind;
using kit::SetActive;
using kit::SetText;

// ---- rich text ----

std::string RichLabel::ToToolkit(std::string_view text) {
    std::string out(text);
    // Lowers only the letters right after "<" or "</", so "<Color=Orange>" becomes
    // "<color=Orange>" and the value keeps its case.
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
    // Setting the text only on a difference spares the label an update every frame.
    if (shown->text() != t) shown->SetText(t);
}

// ---- rules ----

VideoOffer DecideVideoOffer(bool videoAvailable, bool watched, std::int64_t S, std::optional<std::int64_t> best,
                            int Min, int Max, int V) {
    using A = VideoOffer::Action;
    (void)Max;
    // The third value of each result is the multiplier the caller stores for the next save.
    if (!videoAvailable) return {A::Hide, 0, Min};
    if (watched) return {A::Hide, 0, V};
    if (S < 1) return {A::Hide, 0, Min};
    if (!best) return {A::Hide, 0, V};
    const std::int64_t H = *best;
    if (H > S && H >= 1) {
        // Picks the smallest multiplier that strictly beats the best score. With S = 100 and Min =
        // 2, a best of 150 offers 2, a best of 200 or 250 offers 3, and a best of 300 hides the
        // offer.
        if (Min * S > H) return {A::Offer, Min, Min};
        if ((Min + 1) * S > H) return {A::Offer, Min + 1, Min + 1};
        return {A::Hide, 0, Min};
    }
    if (H >= 1 && H <= S) {
        if (V * S > H) return {A::Offer, V, V};
        // Reached when V is 1 or less, as for V = 1 with the score equal to the best.
        return {A::Keep, 0, V};
    }
    return {A::Keep, 0, V};
}

std::string PrizeText(std::string_view prize) {
    double x = 0;
    auto [p, ec] = std::from_chars(prize.data(), prize.data() + prize.size(), x);
    // The whole string must be one finite number, so "10 USD" is shown as it came.
    if (prize.empty() || ec != std::errc() || p != prize.data() + prize.size() || !std::isfinite(x))
        return std::string(prize);
    if (x > 1000) {
        // Cuts to tenths of a thousand without rounding up: 1590 gives 15, then 1.5 and "1.5K".
        // Exactly 1000 stays "1000", and smaller fractions round up, 2.3 to "3".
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
    // %n isn't counted in sscanf's result, hence seven; it records where the zone part starts.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &Y, &M, &D, &sep, &h, &m, &sec, &used) != 7 ||
        (sep != ' ' && sep != 'T') || M < 1 || M > 12 || D < 1 || D > 31 || h > 23 || m > 59 || sec > 60)
        return text;
    std::string_view rest = s.substr(static_cast<size_t>(used));
    if (!rest.empty() && rest.front() == '.') {  // fractions of a second
        rest.remove_prefix(1);
        while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
    }
    long offset = 0;
    // A time without a zone is taken as UTC.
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
    // timegm reads the fields as UTC, so the offset is subtracted: 10:00 at +02:00 is 7200 seconds
    // less, 08:00 UTC.
    const std::time_t t = timegm(&utc) - offset;
    std::tm local{};
    if (!localtime_r(&t, &local)) return text;
    // Numbers aren't padded: 9:05:03 prints as "9:5:3".
    return std::to_string(local.tm_mday) + "/" + std::to_string(local.tm_mon + 1) + "/" +
           std::to_string(local.tm_year + 1900) + "  " + std::to_string(local.tm_hour) + ":" +
           std::to_string(local.tm_min) + ":" + std::to_string(local.tm_sec);
}

}  // namespace platform
