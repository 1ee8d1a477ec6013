#pragma once
// Moments stored as text in the settings store: the decimal form of a signed 64-bit "binary date"
// for a local time. Bits 0-61 hold the moment in UTC as 100-ns ticks since 0001-01-01 00:00, bit 63
// is the local-time flag (so the text is negative). When the UTC tick count would be negative
// (a local time just after the epoch with a positive offset), 2^62 is added before the flag is set.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

using Ticks = std::int64_t;  // 100-ns units
inline constexpr Ticks kTicksPerSecond = 10'000'000;
inline constexpr Ticks kTicksPerDay = kTicksPerSecond * 86'400;
// Ticks from 0001-01-01 to 1970-01-01.
inline constexpr Ticks kUnixEpochTicks = 621'355'968'000'000'000;
inline constexpr Ticks kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

// UTC ticks of a system-clock moment.
Ticks UtcTicks(std::chrono::system_clock::time_point t);

// The binary form of a local moment given by its local ticks and the UTC offset (local - UTC).
std::int64_t ToBinaryLocal(Ticks localTicks, Ticks utcOffset);
// The UTC ticks of a local-flagged binary form; nullopt for a value that is no such form.
std::optional<Ticks> UtcTicksFromBinary(std::int64_t binary);

// Parses the stored decimal text; nullopt when it is not exactly an int64 in decimal.
std::optional<std::int64_t> ParseInt64(std::string_view text);

}  // namespace game
