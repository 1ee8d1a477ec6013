#pragma once
// The kind of match being played; the facade keeps the current one.
namespace platform {

enum class GameType { OFFLINE = 0, PAYED = 1, FREE = 2 };

}  // namespace platform
