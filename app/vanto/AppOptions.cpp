/*
 * Turns a command line, or the query of a browser page, into AppOptions. ParseOptions first reads
 * the options one by one and checks each value alone, then checks the combinations and settles the
 * run mode last. The combinations wait until the loop is over, so the order of options does not
 * matter, and a repeated single-valued option keeps its last value. The first error ends the parse
 * with one message, and the fields read up to then stay set. ArgumentsFromQuery only builds an
 * argument list for that same parse, so both sources obey the same rules.
 */
#include "app/vanto/AppOptions.h"

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace app {
namespace {

// Accepts s only if all of it is a decimal integer from lo to hi. The test p == end refuses 12x,
// where from_chars stops at the x; empty text, leading spaces and a plus sign fail as well. Use
// out only after true: with a range of 0 to 10, the text 12 still writes 12 before the result is
// false.
bool ParseInt(std::string_view s, long long lo, long long hi, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && out >= lo && out <= hi;
}

}  // namespace

const char* Usage() {
    return "usage: vanto [--config FILE] [--scene NAME] [--frames N] [--seed N] [--size WxH]\n"
           "       vanto --headless [--config FILE] [--scene NAME] [--frames N] [--seed N] [--press-play]\n"
           "       vanto --headless --autoplay [--seed N] [--runs K] [--tune NAME=VALUE ...] [--record FILE [--secret S]]\n"
           "       vanto --screenshot FILE [--config FILE] [--scene NAME] [--frames N] [--seed N] [--size "
           "WxH]\n"
           "             [--press-play | --autoplay | --show SCREEN]   (SCREEN: start, settings, store, reward,\n"
           "             chooser, chooser-priced, chooser-locked, revival, gameover, share)\n"
           "       vanto --headless --scene Grid --keys MOVES [--seed N] [--size WxH]   (MOVES: U, D, L, R)\n"
           "       vanto --check-server URL|embedded\n"
           "       vanto --headless --flow NAME [--flow-arg KEY=VALUE ...] [--config FILE] [--dev-server]\n"
           "             [--fair-play off|record|enforce]   (the embedded server's check of match replays)\n"
           "       vanto --flow NAME --shots DIR [--size WxH] [--flow-arg KEY=VALUE ...] [--dev-server]\n"
           "--verbose (any mode) prints the debug lines too (per-event lines such as near misses).\n"
           "The client configuration is --config FILE, else $VANTO_CONFIG, else quorvix-client.json in\n"
           "the user data folder if present, else the built-in defaults (the embedded game server).\n";
}

bool ParseOptions(int argc, const char* const* argv, AppOptions& o, std::string& error) {
    // AppOptions has no field for this. The caller sees it through mode, and for a flow through
    // shotsDir, which must be empty with --headless and set without it.
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Moves i onto the option's value so that the loop continues behind it. At the end of argv
        // it writes the message, such as "--frames needs a number of frames", and gives null,
        // which each caller turns into return false.
        const auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        long long n = 0;
        if (a == "--help" || a == "-h") {
            // Only sets the flag. The rest of the line is still parsed and checked, so --help next
            // to an unknown option returns false.
            o.help = true;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--scene") {
            const char* v = value("a scene name");
            if (!v) return false;
            o.scene = v;
        } else if (a == "--frames") {
            const char* v = value("a number of frames");
            if (!v) return false;
            // The upper bound fits an int, so the cast below is exact. Refusing 0 and negative
            // numbers keeps -1 free to mean that no count was given.
            if (!ParseInt(v, 1, 100000000, n)) {
                error = std::string("--frames: not a frame count: ") + v;
                return false;
            }
            o.frames = static_cast<int>(n);
        } else if (a == "--seed") {
            const char* v = value("a number");
            if (!v) return false;
            // The text is read as long long, so 2147483648 is read whole and then refused by the
            // range.
            if (!ParseInt(v, -2147483648LL, 2147483647LL, n)) {
                error = std::string("--seed: not a 32-bit integer: ") + v;
                return false;
            }
            o.seed = static_cast<int>(n);
        } else if (a == "--screenshot") {
            const char* v = value("a file name");
            if (!v) return false;
            o.screenshotPath = v;
        } else if (a == "--size") {
            const char* v = value("a size such as 540x960");
            if (!v) return false;
            const std::string_view s = v;
            // Splits at the first x: 540x960 gives 540 and 960, while 540x960x2 leaves 960x2 for
            // the height, which ParseInt refuses. Width and height are stored only after both
            // halves pass, so a bad size changes neither.
            const size_t x = s.find('x');
            long long w = 0, h = 0;
            if (x == std::string_view::npos || !ParseInt(s.substr(0, x), 16, 8192, w) ||
                !ParseInt(s.substr(x + 1), 16, 8192, h)) {
                error = std::string("--size: expected WIDTHxHEIGHT between 16 and 8192, got ") + v;
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--config") {
            const char* v = value("a configuration file");
            if (!v) return false;
            o.configPath = v;
        } else if (a == "--press-play") {
            o.pressPlay = true;
        } else if (a == "--show") {
            const char* v = value("a screen of the game scene (start, settings, store, ...)");
            if (!v) return false;
            o.show = v;
        } else if (a == "--keys") {
            const char* v = value("the moves to make, as letters U, D, L and R");
            if (!v) return false;
            o.keys = v;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--runs") {
            const char* v = value("a number of runs");
            if (!v) return false;
            if (!ParseInt(v, 1, 100000, n)) {
                error = std::string("--runs: not a run count: ") + v;
                return false;
            }
            o.runs = static_cast<int>(n);
        } else if (a == "--tune") {
            const char* v = value("NAME=VALUE");
            if (!v) return false;
            // Each --tune adds an entry, in the order given. The NAME=VALUE form is not checked
            // here.
            o.tuning.emplace_back(v);
        } else if (a == "--check-server") {
            const char* v = value("a server URL or \"embedded\"");
            if (!v) return false;
            o.checkServerUrl = v;
        } else if (a == "--flow") {
            const char* v = value("a flow name");
            if (!v) return false;
            o.flow = v;
        } else if (a == "--flow-arg") {
            const char* v = value("KEY=VALUE");
            if (!v) return false;
            const std::string_view kv = v;
            // Only the first = separates, so the value may hold more of them: a=b=c gives the key
            // a and the value b=c. An empty value passes, an empty key does not, and repeated keys
            // are all kept in order.
            const size_t eq = kv.find('=');
            if (eq == std::string_view::npos || eq == 0) {
                error = std::string("--flow-arg: expected KEY=VALUE, got ") + v;
                return false;
            }
            o.flowArgs.emplace_back(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
        } else if (a == "--shots") {
            const char* v = value("a folder");
            if (!v) return false;
            o.shotsDir = v;
        } else if (a == "--fair-play") {
            const char* v = value("off, record or enforce");
            if (!v) return false;
            o.fairPlay = v;
            if (o.fairPlay != "off" && o.fairPlay != "record" && o.fairPlay != "enforce") {
                error = "--fair-play: expected off, record or enforce, got " + o.fairPlay;
                return false;
            }
        } else if (a == "--record") {
            const char* v = value("a file for the replay");
            if (!v) return false;
            o.recordPath = v;
        } else if (a == "--secret") {
            const char* v = value("the match's secret");
            if (!v) return false;
            o.matchSecret = v;
        } else if (a == "--dev-server") {
            o.devServer = true;
        } else {
            error = "unknown option: " + std::string(a);
            return false;
        }
    }
    // From here on the options are checked against each other, and the first broken rule gives the
    // message. The scene has to be named for --keys: an empty scene, which stands for the default,
    // does not pass.
    if (!o.keys.empty() && !(headless && o.scene == "Grid" && !o.autoplay && !o.pressPlay)) {
        error = "--keys plays the grid game headless: it needs --headless --scene Grid";
        return false;
    }
    if (headless && !o.screenshotPath.empty()) {
        error = "--headless draws no pixels, so it cannot take a --screenshot";
        return false;
    }
    if (!o.checkServerUrl.empty() && (headless || !o.screenshotPath.empty() || o.autoplay)) {
        error = "--check-server runs on its own";
        return false;
    }
    if (o.pressPlay && o.autoplay) {
        error = "--press-play opens the platform; --autoplay plays offline: choose one";
        return false;
    }
    if (o.pressPlay && !headless && o.screenshotPath.empty()) {
        error = "--press-play needs --headless or --screenshot";
        return false;
    }
    if (!o.configPath.empty() && (o.autoplay || !o.checkServerUrl.empty())) {
        error = "--config is for runs with the platform; --autoplay and --check-server do not use it";
        return false;
    }
    // An empty scene passes because the step after this check fills in Main. Another scene name is
    // refused here and not silently replaced.
    if (!o.show.empty() &&
        (o.screenshotPath.empty() || o.autoplay || o.pressPlay || (!o.scene.empty() && o.scene != "Main"))) {
        error = "--show is for a --screenshot of the game scene on its own";
        return false;
    }
    if (!o.show.empty()) o.scene = "Main";  // the screens it reaches are the game scene's
    if (!o.recordPath.empty() && !(o.autoplay && headless)) {
        error = "--record writes the replay of a bot run: it needs --headless --autoplay";
        return false;
    }
    if (o.autoplay && !headless && o.screenshotPath.empty()) {
        error = "--autoplay needs --headless or --screenshot";
        return false;
    }
    // A flow runs either headless without pictures or offscreen with --shots; both together and
    // neither are refused.
    if (!o.flow.empty()) {
        if (!headless && o.shotsDir.empty()) {
            error = "--flow needs --headless or --shots DIR";
            return false;
        }
        if (headless && !o.shotsDir.empty()) {
            error = "--headless draws no pixels, so it cannot take --shots";
            return false;
        }
        if (!o.screenshotPath.empty() || o.autoplay || o.pressPlay || !o.checkServerUrl.empty() ||
            !o.show.empty() || (!o.scene.empty() && o.scene != "Menu")) {
            error = "--flow starts at the menu and drives the platform on its own";
            return false;
        }
        // The mode is set here and the function left, because the general choice at the end would
        // call a headless flow RunMode::Headless.
        o.mode = RunMode::Flow;
        return true;
    }
    if (!o.flowArgs.empty() || !o.shotsDir.empty()) {
        error = "--flow-arg and --shots go with --flow";
        return false;
    }
    // At most one of the three conditions holds by now, since the checks above refuse each pair of
    // them. With none, the program opens its window.
    o.mode = !o.checkServerUrl.empty()   ? RunMode::CheckServer
             : !o.screenshotPath.empty() ? RunMode::Screenshot
             : headless                  ? RunMode::Headless
                                         : RunMode::Window;
    return true;
}

namespace {

// Decodes in a single pass: + becomes a space and %3D becomes 3 * 16 + 13 = 61, the character =. A
// broken escape, such as %G1 or a % with fewer than two characters behind it, is copied as it
// stands. Decoded text is not decoded again, so %2541 gives %41.
std::string PercentDecoded(std::string_view s) {
    std::string out;
    // Gives 0 to 15 for a hex digit in either case, and -1 for other characters, which the caller
    // uses to recognise a broken escape.
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            // Together with the loop's own ++i this steps over the three characters of the escape.
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> ArgumentsFromQuery(std::string_view query, const std::string& program,
                                            std::vector<std::string>* ignored) {
    std::vector<std::string> args{program};
    if (query.starts_with('?')) query.remove_prefix(1);
    bool headless = false;
    auto add = [&](std::initializer_list<std::string> more) { args.insert(args.end(), more); };
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // Drops the pair just read and its &. After the last pair the view becomes empty, which
        // ends the loop; empty pairs, as in a=1&&b=2, are skipped.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        // Decoding comes after the split, so an encoded %26 or %3D stays part of the text and does
        // not separate anything. For flow-arg=name=x the key is flow-arg and the value name=x, the
        // form --flow-arg expects.
        const std::string key = PercentDecoded(pair.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? std::string() : PercentDecoded(pair.substr(eq + 1));
        // A switch is on for 1, true or no value, so ?autoplay equals ?autoplay=1. With autoplay=0
        // nothing is added, and the key is not listed as ignored either.
        const bool on = value == "1" || value == "true" || value.empty();
        if (key == "flow") {
            headless = true;
            add({"--flow", value});
        } else if (key == "autoplay") {
            if (on) {
                headless = true;
                add({"--autoplay"});
            }
        } else if (key == "verbose") {
            if (on) add({"--verbose"});
        } else if (key == "flow-arg" || key == "seed" || key == "runs" || key == "scene" || key == "frames" ||
                   key == "tune") {
            // The value is an argument of its own, and ParseOptions takes whatever follows such an
            // option as its value. So seed=--verbose gives a bad seed and does not switch on
            // --verbose.
            add({"--" + key, value});
        } else if (ignored) {
            ignored->push_back(key);
        }
    }
    // Inserted once at the end, even if both flow and autoplay asked for it. args starts with the
    // program name, so begin() + 1 exists; flow=first-start&seed=7 becomes program --headless
    // --flow first-start --seed 7.
    if (headless) args.insert(args.begin() + 1, "--headless");
    return args;
}

}  // namespace app
