/*
 * Reads settings entries defensively: the type is checked before the value, and a refused entry
 * becomes nullopt with a warning. Both readers share a per-thread set of reported keys, so an
 * entry read again and again logs once on that thread until ResetBadValueReports clears the set.
 */
#include "game/run/StoredValue.h"

#include <set>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

namespace game {

namespace {
std::set<std::string, std::less<>>& Reported() {
    thread_local std::set<std::string, std::less<>> keys;
    return keys;
}

const char* TypeName(engine::StoredType t) {
    switch (t) {
        case engine::StoredType::Int:
            return "an int";
        case engine::StoredType::Float:
            return "a float";
        case engine::StoredType::String:
            return "a string";
    }
    return "unknown";
}
}  // namespace

void ReportBadStoredValue(std::string_view key, std::string_view why) {
    // emplace tells whether the key was new; a second, different reason for the same key therefore
    // stays silent too.
    if (!Reported().emplace(key).second) return;
    engine::Log::Warning("settings: {} {}; treated as absent", key, why);
}

void ResetBadValueReports() {
    Reported().clear();
}

std::optional<int> ReadStoredInt(std::string_view key, const std::function<bool(int)>& valid) {
    auto& store = engine::Prefs::Settings();
    const auto type = store.TypeOf(key);
    // An absent entry is normal and is not logged.
    if (!type) return std::nullopt;
    if (*type != engine::StoredType::Int) {
        ReportBadStoredValue(key, std::string("holds ") + TypeName(*type) + ", not an int");
        return std::nullopt;
    }
    const auto v = store.TryGetInt(key);
    if (!v) return std::nullopt;
    // An empty valid accepts every int; calling it would throw std::bad_function_call.
    if (valid && !valid(*v)) {
        ReportBadStoredValue(key, "holds " + std::to_string(*v) + ", which is out of range");
        return std::nullopt;
    }
    return v;
}

std::optional<std::string> ReadStoredString(std::string_view key) {
    auto& store = engine::Prefs::Settings();
    const auto type = store.TypeOf(key);
    if (!type) return std::nullopt;
    if (*type != engine::StoredType::String) {
        ReportBadStoredValue(key, std::string("holds ") + TypeName(*type) + ", not a string");
        return std::nullopt;
    }
    return store.TryGetString(key);
}

}  // namespace game
