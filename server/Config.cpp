/*
 * Loads the server's configuration from JSON into a Config and converts the token amounts and
 * times it contains. A path goes through FromFile to FromText to FromJson, each adding one step:
 * reading, parsing, then checking and filling in defaults. FromJson reads members through the
 * small typed readers in the unnamed namespace, and a value that fails a check ends the load with
 * an exception, so a half-filled Config is not returned. Token amounts are written as decimals in
 * the JSON but kept as whole hundredths. DropDevelopmentKeys is a separate step on a finished
 * Config; none of the loaders runs it.
 */
#include "server/Config.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {

// Returns nullopt for an amount that can't be represented, leaving the error text to the caller.
// The finite test is needed because NaN would pass both comparisons, and the upper limit is
// checked before multiplying so that llround gets a value in range.
std::optional<Cents> TokensToCents(double tokens) {
    if (!std::isfinite(tokens) || tokens < 0 || tokens > static_cast<double>(kMaxCents / 100)) return std::nullopt;
    // Rounds rather than truncates, because decimal fractions are inexact in a double: 0.29 *
    // 100.0 is 28.999999999999996, which a plain cast would turn into 28 instead of 29.
    return static_cast<Cents>(std::llround(tokens * 100.0));
}
// Opposite of TokensToCents: 250 becomes 2.5. The result may be inexact, so sums belong in Cents
// and this is for handing an amount on.
double CentsToTokens(Cents cents) {
    return static_cast<double>(cents) / 100.0;
}

// Reads a UTC time into unix seconds. The hour, minute and second start at 0 because a bare date
// is accepted and then means midnight UTC.
std::int64_t ParseIsoTime(const std::string& text) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    char z = 0;
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z);
    // sscanf returns how many fields it filled: 3 is a date alone, 6 a full time without suffix, 7
    // a full time plus one more character, which has to be Z. "2024-05-01T12:30" fills 5 and is
    // refused, so a time needs its seconds; an offset such as "+02:00" fills 7 with '+' and is
    // refused too.
    if (n < 3 || (n == 7 && z != 'Z') || (n > 3 && n < 6)) throw std::runtime_error("bad time: " + text);
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 2024-05 is stored as 124 and 4.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC; mktime would apply the server's local time zone and shift
    // every start time.
    return static_cast<std::int64_t>(timegm(&tm));
}

// Writes the form ParseIsoTime reads, in UTC with a trailing Z: 0 gives "1970-01-01T00:00:00Z".
// gmtime_r fills the local tm, so concurrent calls share no buffer.
std::string FormatIsoTime(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

namespace {

using nlohmann::json;

// Reads one optional member. A missing member and an explicit null both give def, while a value of
// the wrong type throws with the member's name, so a mistyped setting isn't silently replaced by
// its default. On a json value that is no object, find returns end(), so def results there as
// well.
template <class T>
T Get(const json& j, const char* key, T def) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    // bool counts as an integral type in C++, so it is excluded here and takes the path below,
    // which accepts only a JSON boolean.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // A number is converted only when the type holds it: 1e300 or 2.5 is no count of seconds.
        const bool fits = it->is_number_integer()
                              ? (it->is_number_unsigned()
                                     ? it->template get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                                     : it->template get<std::int64_t>() >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                                           it->template get<std::int64_t>() <= static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                              : false;
        // For an int, 60 passes, while 3000000000 is out of range and 60.0 is stored by the parser
        // as a floating-point number, so both throw. For a size_t, -1 fails the lower bound of 0
        // instead of wrapping to a huge size.
        if (!fits)
            throw std::runtime_error(std::string("configuration member \"") + key + "\" must be a whole number in range");
        return static_cast<T>(it->template get<std::int64_t>());
    }
    // The library's own exception doesn't name the configuration member, so it is replaced by one
    // that does.
    try {
        return it->get<T>();
    } catch (const json::exception&) {
        throw std::runtime_error(std::string("configuration member \"") + key + "\" has the wrong type");
    }
}

// A token amount of the configuration, in hundredths.
Cents Amount(const json& j, const char* key, double def) {
    // def is in tokens, like the JSON value, and goes through the same conversion and limit: a
    // default of 5 comes out as 500.
    const auto cents = TokensToCents(Get<double>(j, key, def));
    if (!cents)
        throw std::runtime_error(std::string("configuration member \"") + key +
                                 "\" must be a token amount from 0 to " + std::to_string(kMaxCents / 100));
    return *cents;
}

// Accepts six digits with or without a leading '#', since the length is checked after the '#' is
// removed: "#FF8000" and "FF8000" both give 0xFF8000. A missing, null or empty colour gives def.
std::uint32_t ParseColor(const json& j, const char* key, std::uint32_t def) {
    std::string s = Get<std::string>(j, key, "");
    if (s.empty()) return def;
    if (s[0] == '#') s.erase(0, 1);
    if (s.size() != 6) throw std::runtime_error(std::string("colour \"") + key + "\" must be #RRGGBB");
    return static_cast<std::uint32_t>(std::stoul(s, nullptr, 16));
}

// Takes unix seconds or an ISO time; a missing start is 0. Unlike the members read through Get, an
// explicit null is refused here.
std::int64_t ParseStart(const json& t) {
    auto it = t.find("start");
    if (it == t.end()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) return ParseIsoTime(it->get<std::string>());
    throw std::runtime_error("tournament start must be an ISO time or unix seconds");
}

}  // namespace

// Members left out keep the defaults Config is built with, or the one given at the call. Unknown
// members are ignored, so a misspelt name shows only as a default staying in force.
Config Config::FromJson(const json& j) {
    if (!j.is_object()) throw std::runtime_error("configuration must be a JSON object");
    Config c;
    // Without the member the built-in list stays; an explicit null, by contrast, yields Get's
    // empty list and replaces it. The tournaments further down use the first entry, so this has to
    // be read before them.
    if (j.contains("games")) c.games = Get<std::vector<std::string>>(j, "games", {});
    c.packageName = Get<std::string>(j, "packageName", c.packageName);
    c.receiptSecret = Get<std::string>(j, "receiptSecret", "");
    c.receiptMaxAgeSeconds = Get<std::int64_t>(j, "receiptMaxAgeSeconds", c.receiptMaxAgeSeconds);
    if (c.receiptMaxAgeSeconds <= 0)
        throw std::runtime_error("configuration member \"receiptMaxAgeSeconds\" must be above 0");
    c.facebookSecret = Get<std::string>(j, "facebookSecret", "");
    c.postbackSecret = Get<std::string>(j, "postbackSecret", "");
    c.guestStartingBalance = Amount(j, "guestStartingBalance", 0);
    c.rewardedVideoTokens = Amount(j, "rewardedVideoTokens", 5);
    c.maxPostbackTokens = Amount(j, "maxPostbackTokens", 1000);
    // Amount expects its default in tokens, hence the conversion; kMaxCents itself would be a
    // hundred times too large and would be refused.
    c.maxBalance = Amount(j, "maxBalance", CentsToTokens(kMaxCents));
    c.codeKey = Get<std::string>(j, "codeKey", "");
    // The key is optional, so an empty one skips the check. Any other must be exactly 64 digits,
    // two for each of the 32 bytes.
    if (!c.codeKey.empty() &&
        (c.codeKey.size() != 64 || c.codeKey.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos))
        throw std::runtime_error("configuration member \"codeKey\" must be 64 hex digits (32 bytes)");
    c.smsAvailable = Get<bool>(j, "smsAvailable", true);
    c.refreshTokenSeconds = Get<int>(j, "refreshTokenSeconds", c.refreshTokenSeconds);
    c.mailTokenSeconds = Get<int>(j, "mailTokenSeconds", c.mailTokenSeconds);
    c.practiceLevel = Get<std::string>(j, "practiceLevel", c.practiceLevel);
    c.termsHtml = Get<std::string>(j, "termsHtml", "");
    c.privacyHtml = Get<std::string>(j, "privacyHtml", "");
    c.publicBaseUrl = Get<std::string>(j, "publicBaseUrl", "");
    c.imageMaxBytes = Get<size_t>(j, "imageMaxBytes", c.imageMaxBytes);
    c.imageMaxSide = Get<int>(j, "imageMaxSide", c.imageMaxSide);
    c.imageMaxPixels = Get<std::int64_t>(j, "imageMaxPixels", c.imageMaxPixels);
    c.imageUploadsPerHour = Get<int>(j, "imageUploadsPerHour", c.imageUploadsPerHour);
    if (c.imageMaxPixels < 1 || c.imageUploadsPerHour < 1)
        throw std::runtime_error("imageMaxPixels and imageUploadsPerHour must be positive");
    // An unknown mode throws instead of falling back to "off", so a typing error can't quietly
    // disable the checks. mode stays in scope through all the else branches.
    if (const std::string mode = Get<std::string>(j, "fairPlay", "off"); mode == "off")
        c.fairPlay = FairPlayMode::Off;
    else if (mode == "record")
        c.fairPlay = FairPlayMode::Record;
    else if (mode == "enforce")
        c.fairPlay = FairPlayMode::Enforce;
    else
        throw std::runtime_error("configuration member \"fairPlay\" must be \"off\", \"record\" or \"enforce\"");
    c.fairPlayWorkers = Get<int>(j, "fairPlayWorkers", c.fairPlayWorkers);
    c.fairPlayQueue = Get<int>(j, "fairPlayQueue", c.fairPlayQueue);
    c.fairPlayMaxCpuSeconds = Get<double>(j, "fairPlayMaxCpuSeconds", c.fairPlayMaxCpuSeconds);
    // The double is tested as a negated range because each comparison with NaN is false: written
    // this way NaN is refused, whereas "<= 0 || > 3600" would let it through.
    if (c.fairPlayWorkers < 1 || c.fairPlayWorkers > 256 || c.fairPlayQueue < 1 ||
        !(c.fairPlayMaxCpuSeconds > 0 && c.fairPlayMaxCpuSeconds <= 3600))
        throw std::runtime_error("fairPlayWorkers (1 to 256), fairPlayQueue and fairPlayMaxCpuSeconds (up to 3600) must be positive");
    c.fairPlayClockAllowanceSeconds = Get<double>(j, "fairPlayClockAllowanceSeconds", c.fairPlayClockAllowanceSeconds);
    c.fairPlayLongestRunSeconds = Get<double>(j, "fairPlayLongestRunSeconds", c.fairPlayLongestRunSeconds);
    c.fairPlayChecksPerPlayer = Get<int>(j, "fairPlayChecksPerPlayer", c.fairPlayChecksPerPlayer);
    c.fairPlayChecksPerAddress = Get<int>(j, "fairPlayChecksPerAddress", c.fairPlayChecksPerAddress);
    c.fairPlayCheckWindowSeconds = Get<int>(j, "fairPlayCheckWindowSeconds", c.fairPlayCheckWindowSeconds);
    c.fairPlayQueuePerPlayer = Get<int>(j, "fairPlayQueuePerPlayer", c.fairPlayQueuePerPlayer);
    c.fairPlayKeptReplayBytes = Get<int>(j, "fairPlayKeptReplayBytes", c.fairPlayKeptReplayBytes);
    c.fairPlayReviewFactor = Get<double>(j, "fairPlayReviewFactor", c.fairPlayReviewFactor);
    c.fairPlayReviewMinPlayers = Get<int>(j, "fairPlayReviewMinPlayers", c.fairPlayReviewMinPlayers);
    c.fairPlayMultiplierVideo = Get<bool>(j, "fairPlayMultiplierVideo", c.fairPlayMultiplierVideo);
    // Zero is allowed for the clock allowance and the kept replay bytes, but not for the other
    // limits. The doubles again use the negated form that also refuses NaN.
    if (!(c.fairPlayClockAllowanceSeconds >= 0 && c.fairPlayClockAllowanceSeconds <= 1e7) ||
        !(c.fairPlayLongestRunSeconds > 0 && c.fairPlayLongestRunSeconds <= 86400) || c.fairPlayChecksPerPlayer < 1 ||
        c.fairPlayChecksPerAddress < 1 || c.fairPlayCheckWindowSeconds < 1 || c.fairPlayQueuePerPlayer < 1 ||
        c.fairPlayKeptReplayBytes < 0 || !(c.fairPlayReviewFactor >= 1) || c.fairPlayReviewMinPlayers < 1)
        throw std::runtime_error(
            "fair play settings out of range (fairPlayLongestRunSeconds up to 86400, review factor at least 1, "
            "limits positive)");
    // Each member of a nested section falls back on its own, so a section may name just the values
    // it changes.
    if (auto it = j.find("gameAdSettings"); it != j.end()) {
        c.p2pGamesPlayed = Get<int>(*it, "p2pGamesPlayed", c.p2pGamesPlayed);
        c.f2pGamesPlayed = Get<int>(*it, "f2pGamesPlayed", c.f2pGamesPlayed);
        c.appVersion = Get<std::string>(*it, "appVersion", c.appVersion);
        c.platform = Get<std::string>(*it, "platform", c.platform);
    }
    if (auto it = j.find("otp"); it != j.end()) {
        c.otp.ttlSeconds = Get<int>(*it, "ttlSeconds", c.otp.ttlSeconds);
        c.otp.maxAttempts = Get<int>(*it, "maxAttempts", c.otp.maxAttempts);
        c.otp.resendIntervalSeconds = Get<int>(*it, "resendIntervalSeconds", c.otp.resendIntervalSeconds);
        c.otp.maxPerHour = Get<int>(*it, "maxPerHour", c.otp.maxPerHour);
        c.otp.maxPerAddressPerHour = Get<int>(*it, "maxPerAddressPerHour", c.otp.maxPerAddressPerHour);
        c.otp.maxPerNumberPerHour = Get<int>(*it, "maxPerNumberPerHour", c.otp.maxPerNumberPerHour);
    }
    if (auto it = j.find("throttle"); it != j.end()) {
        ThrottleConfig& t = c.throttle;
        // Pairs each int of ThrottleConfig with its JSON name, so one loop reads and checks them
        // alike. A new limit needs a row here, or the configuration can't set it.
        const struct {
            int* value;
            const char* key;
        } members[] = {{&t.windowSeconds, "windowSeconds"},
                       {&t.loginFailuresPerAccount, "loginFailuresPerAccount"},
                       {&t.loginDelaySeconds, "loginDelaySeconds"},
                       {&t.loginFailuresPerAccountFromNewDevices, "loginFailuresPerAccountFromNewDevices"},
                       {&t.loginFailuresPerAddress, "loginFailuresPerAddress"},
                       {&t.tournamentPasswordFailures, "tournamentPasswordFailures"},
                       {&t.tournamentPasswordFailuresPerAddress, "tournamentPasswordFailuresPerAddress"},
                       {&t.registrationChecksPerPlayer, "registrationChecksPerPlayer"},
                       {&t.registrationChecksPerAddress, "registrationChecksPerAddress"},
                       {&t.guestsPerAddress, "guestsPerAddress"},
                       {&t.guestsPerDevice, "guestsPerDevice"},
                       {&t.passwordHashers, "passwordHashers"},
                       {&t.passwordHashQueue, "passwordHashQueue"},
                       {&t.passwordHashWaitMs, "passwordHashWaitMs"}};
        for (const auto& m : members) {
            *m.value = Get<int>(*it, m.key, *m.value);
            // The member is recognised by its address. passwordHashWaitMs may be 0; the others
            // must be at least 1. Defaults pass through this test too, so a built-in value below
            // the minimum would stop the load.
            if (*m.value < (m.value == &t.passwordHashWaitMs ? 0 : 1))
                throw std::runtime_error(std::string("throttle member \"") + m.key + "\" must be positive");
        }
    }
    if (auto it = j.find("products"); it != j.end()) {
        if (!it->is_object()) throw std::runtime_error("\"products\" must map product ids to token amounts");
        for (auto& [id, tokens] : it->items()) {
            // Bypasses Get so that null is refused: a product has no default price. The amount is
            // tested after rounding, so 0.004 becomes 0 hundredths and is rejected although it is
            // above zero.
            const auto cents = tokens.is_number() ? TokensToCents(tokens.get<double>()) : std::nullopt;
            if (!cents || *cents <= 0)
                throw std::runtime_error("product " + id + " needs a positive token amount up to " +
                                         std::to_string(kMaxCents / 100));
            c.products[id] = *cents;
        }
    }
    if (auto it = j.find("ads"); it != j.end()) {
        c.adsIronsource = Get<bool>(*it, "ironsource", false);
        for (const json& a : Get<json>(*it, "campaigns", json::array())) {
            AdCampaign ad;
            ad.id = Get<std::string>(a, "id", "");
            ad.kind = Get<std::string>(a, "kind", "banner");
            ad.format = Get<std::string>(a, "format", "png");
            ad.title = Get<std::string>(a, "title", "");
            ad.clickUrl = Get<std::string>(a, "clickUrl", "");
            ad.color = ParseColor(a, "color", ad.color);
            ad.accent = ParseColor(a, "accent", ad.accent);
            // Upper-case letters, spaces, dots and slashes are refused: "summer_sale-1" passes,
            // "Summer.1" doesn't.
            if (ad.id.empty() ||
                ad.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") != std::string::npos)
                throw std::runtime_error("ad campaign ids must be non-empty [a-z0-9-_]");
            if (ad.kind != "banner" && ad.kind != "fullscreen")
                throw std::runtime_error("ad kind must be banner or fullscreen");
            if (ad.format != "png" && ad.format != "gif")
                throw std::runtime_error("ad format must be png or gif");
            // rfind with position 0 matches only at the start of the string. An empty address
            // fails as well, which makes clickUrl a required member, and the scheme must be in
            // lower case.
            if (ad.clickUrl.rfind("https://", 0) != 0 && ad.clickUrl.rfind("http://", 0) != 0)
                throw std::runtime_error("ad clickUrl must be an http(s) address");
            c.ads.push_back(ad);
        }
    }
    for (const json& t : Get<json>(j, "tournaments", json::array())) {
        TournamentConfig tc;
        tc.key = Get<std::string>(t, "key", "");
        if (tc.key.empty()) throw std::runtime_error("every tournament needs a \"key\"");
        // Falls back to the first configured game, or to an empty string when there are no games.
        tc.gameUid = Get<std::string>(t, "gameUid", c.games.empty() ? std::string() : c.games.front());
        tc.name = Get<std::string>(t, "name", tc.key);
        tc.message = Get<std::string>(t, "message", "");
        tc.entryFee = Amount(t, "entryFee", 0);
        // Must follow entryFee, whose value supplies the default: no fee makes the tournament f2p,
        // a fee of 2.5 (250 hundredths) doesn't. An explicit "f2p" wins over both.
        tc.f2p = Get<bool>(t, "f2p", tc.entryFee == 0);
        tc.cashTournament = Get<bool>(t, "cash_tournament", false);
        tc.payout = Get<std::string>(t, "payout", "");
        // Keeps "no password" apart from an empty one: missing or null gives nullopt, while ""
        // gives an optional holding an empty string.
        tc.password = t.contains("password") && !t["password"].is_null()
                          ? std::optional<std::string>(Get<std::string>(t, "password", ""))
                          : std::nullopt;
        tc.rules = Get<std::vector<std::string>>(t, "rules", {});
        tc.imageUrl = Get<std::string>(t, "imageUrl", "");
        tc.level = Get<std::string>(t, "level", "1");
        tc.start = ParseStart(t);
        tc.duration = Get<std::int64_t>(t, "durationSeconds", 3600);
        tc.every = Get<std::int64_t>(t, "everySeconds", 0);
        tc.count = Get<std::int64_t>(t, "count", 0);
        tc.longestRunSeconds = Get<double>(t, "longestRunSeconds", 0);
        if (!(tc.longestRunSeconds >= 0 && tc.longestRunSeconds <= 86400))
            throw std::runtime_error("longestRunSeconds must be 0 (the default) to 86400");
        if (tc.duration <= 0) throw std::runtime_error("durationSeconds must be positive");
        // Keeps periods that begin everySeconds apart from overlapping: with a duration of 3600,
        // 1800 is refused and 3600 lets one follow directly on the other. As duration is already
        // known to be positive, a negative interval fails here too; 0 skips the test.
        if (tc.every != 0 && tc.every < tc.duration)
            throw std::runtime_error("everySeconds must be 0 or >= durationSeconds");
        if (auto p = t.find("payouts"); p != t.end()) {
            tc.payoutsName = Get<std::string>(*p, "name", "");
            // Rows keep their order in the JSON, and the amount stays text, so it isn't converted
            // to Cents or checked against the token limit.
            for (const json& row : Get<json>(*p, "data", json::array()))
                tc.payouts.push_back({Get<int>(row, "position", 0), Get<std::string>(row, "amount", "")});
        }
        c.tournaments.push_back(tc);
    }
    return c;
}

// Tests only the beginning of the secret; whatever follows the prefix makes no difference.
bool IsDevelopmentKey(const std::string& secret) {
    return secret.rfind(kDevelopmentKeyPrefix, 0) == 0;
}

// Changes the caller's Config in place, so it has to run before anything copies or uses the
// secrets. It returns one message for each secret cleared; with accept set it changes nothing and
// returns an empty list.
std::vector<std::string> DropDevelopmentKeys(Config& config, bool accept) {
    std::vector<std::string> dropped;
    if (accept) return dropped;
    // The rows point into config itself, so clearing through them reaches the caller's object.
    const struct {
        std::string* secret;
        const char* member;
        const char* feature;
    } secrets[] = {{&config.facebookSecret, "facebookSecret", "Facebook sign-in"},
                   {&config.receiptSecret, "receiptSecret", "purchases"},
                   {&config.postbackSecret, "postbackSecret", "rewarded-video and offerwall postbacks"}};
    for (const auto& s : secrets)
        if (IsDevelopmentKey(*s.secret)) {
            s.secret->clear();
            // The message names the member and the feature lost, not the secret's value, so it can
            // be logged without revealing the key.
            dropped.push_back(std::string(s.member) + " is a development key, which only --dev accepts: " +
                              s.feature + " off; set " + s.member + " to a secret of your own");
        }
    return dropped;
}

// With exceptions switched off, the parser reports bad syntax as a discarded value, which is
// turned into the same exception type as most other configuration errors.
Config Config::FromText(const std::string& text) {
    auto j = json::parse(text, nullptr, false);
    if (j.is_discarded()) throw std::runtime_error("configuration is not valid JSON");
    return FromJson(j);
}

// An unreadable file and a file with bad content give different messages. An empty file can be
// opened, so it fails later, in FromText, as invalid JSON.
Config Config::FromFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read configuration " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return FromText(ss.str());
}

}  // namespace server
