/*
 * Keeps one set of tuning values per thread and changes single fields of a set from "name=value"
 * text. ApplyTuningOverride splits the text, matches the name against a fixed list and hands the
 * value to Parse, which writes the field only when the whole text is a number of that field's
 * type. A refused override therefore leaves the set as it was and puts the reason into the error
 * string.
 */
#include "content/game/GameTuning.h"

#include <charconv>
#include <string>

namespace content {

GameTuning& Tuning() {
    thread_local GameTuning t;  // per thread: a verification on a worker plays the standard values
    return t;
}

namespace {
template <class T>
bool Parse(std::string_view text, T& out) {
    if constexpr (std::is_same_v<T, float>) {
        try {
            size_t used = 0;
            const float v = std::stof(std::string(text), &used);
            // stof stops at the first character it cannot use: "2.5x" gives used = 3 against a
            // size of 4 and is refused.
            if (used != text.size()) return false;
            out = v;
            return true;
        } catch (...) {
            return false;
        }
    } else {
        T v{};
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // For an int field "6.5" stops at the point, so p falls short of the end; a number too
        // large for T sets ec.
        if (ec != std::errc() || p != text.data() + text.size()) return false;
        out = v;
        return true;
    }
}
}  // namespace

bool ApplyTuningOverride(GameTuning& t, std::string_view a, std::string& error) {
    const size_t eq = a.find('=');
    if (eq == std::string_view::npos) {
        error = "a tuning override reads name=value: " + std::string(a);
        return false;
    }
    // "initialCoins=50" has eq = 12: the name is the first 12 characters, the value "50".
    const std::string_view name = a.substr(0, eq), value = a.substr(eq + 1);
    bool ok = false, known = true;
    if (name == "increasingDiffValue")
        ok = Parse(value, t.increasingDiffValue);
    else if (name == "initialCoins")
        ok = Parse(value, t.initialCoins);
    else if (name == "detonateCount")
        ok = Parse(value, t.detonateCount);
    else if (name == "playerBehaviourDuration")
        ok = Parse(value, t.playerBehaviourDuration);
    else if (name == "pursuerBehaviourDuration")
        ok = Parse(value, t.pursuerBehaviourDuration);
    else if (name == "maxEnemySpawn")
        ok = Parse(value, t.maxEnemySpawn);
    else if (name == "maxEnemyInOneWave")
        ok = Parse(value, t.maxEnemyInOneWave);
    else if (name == "maxObstacleOnRoad")
        ok = Parse(value, t.maxObstacleOnRoad);
    else if (name == "startCountdown")
        ok = Parse(value, t.startCountdown);
    else if (name == "spawnDelayTime")
        ok = Parse(value, t.spawnDelayTime);
    else
        known = false;
    if (!known)
        error = "unknown tuning value: " + std::string(name);
    else if (!ok)
        error = "not a number for " + std::string(name) + ": " + std::string(value);
    return known && ok;
}

}  // namespace content
