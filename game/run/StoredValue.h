#pragma once
// Reads of the game's own settings-store entries that defend against values the game never wrote
// (another type, a negative balance from an old build, an index out of range): such a value reads
// as absent and is logged once per key for the life of the process; the entry itself is left as
// it is until the game writes a good value over it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// The stored int under `key` when it is an int accepted by `valid`, else nullopt. A present
// entry that is refused is logged once (naming the key and why).
std::optional<int> ReadStoredInt(std::string_view key, const std::function<bool(int)>& valid = {});
// The stored string under `key`, or nullopt when absent; another type is refused (logged once).
std::optional<std::string> ReadStoredString(std::string_view key);
// Logs "<key>: <why>; treated as absent" the first time for this key.
void ReportBadStoredValue(std::string_view key, std::string_view why);
// Forgets which keys were reported (tests).
void ResetBadValueReports();

}  // namespace game
