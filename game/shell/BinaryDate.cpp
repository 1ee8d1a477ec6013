/*
 * Converts clock moments and local ticks to tick counts and a flagged 64-bit form, and back from
 * stored text: ParseInt64 first, then UtcTicksFromBinary, each giving nullopt for unfit input.
 */
#include "game/shell/BinaryDate.h"

#include <charconv>

namespace game {

namespace {
constexpr std::uint64_t kLocalFlag = 0x8000000000000000ull;
constexpr std::uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;
constexpr std::int64_t kTicksCeiling = 0x4000000000000000ll;
}  // namespace

Ticks UtcTicks(std::chrono::system_clock::time_point t) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    // A microsecond is 10 ticks, so one second past 1970 adds 10,000,000.
    return kUnixEpochTicks + static_cast<Ticks>(us) * 10;
}

std::int64_t ToBinaryLocal(Ticks localTicks, Ticks utcOffset) {
    Ticks ticks = localTicks - utcOffset;
    // Local tick 0 at an offset of two hours gives -72,000,000,000; adding 2^62 makes it positive,
    // leaving the top bit free for the flag.
    if (ticks < 0) ticks += kTicksCeiling;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks) | kLocalFlag);
}

std::optional<Ticks> UtcTicksFromBinary(std::int64_t binary) {
    const auto bits = static_cast<std::uint64_t>(binary);
    if (!(bits & kLocalFlag)) return std::nullopt;
    Ticks ticks = static_cast<Ticks>(bits & kTicksMask);
    // A moment just after the epoch was stored with 2^62 added.
    if (ticks > kTicksCeiling - kTicksPerDay) ticks -= kTicksCeiling;
    if (ticks < -kTicksPerDay || ticks > kMaxTicks) return std::nullopt;
    return ticks;
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    std::int64_t v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    if (b == e) return std::nullopt;
    auto [p, ec] = std::from_chars(b, e, v);
    // Requiring p == e refuses trailing characters, as in "12x".
    if (ec != std::errc() || p != e) return std::nullopt;
    return v;
}

}  // namespace game
