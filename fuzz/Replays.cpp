// Replays as the server receives them: any bytes through the decoder, under the default limits
// and under small ones; then the same bytes with their length and checksum made to match, so that
// the body's decoding is reached too. What decodes is encoded again and must read back the same.
#include "game/run/Replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    game::ReplayLimits small;
    small.maxFrames = 64;
    small.maxSteeringReads = 256;
    game::DecodeReplay(bytes, small);
    game::DecodeReplay(bytes);
    std::string fixed(bytes);
    if (fixed.size() >= 13) {
        const auto n = static_cast<uint32_t>(fixed.size());
        for (int i = 0; i < 4; ++i) fixed[5 + i] = static_cast<char>(n >> (8 * i));
        const uint32_t crc = game::Crc32(std::string_view(fixed).substr(0, fixed.size() - 4));
        for (int i = 0; i < 4; ++i) fixed[fixed.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
    }
    game::DecodeReplay(fixed, small);
    const auto d = game::DecodeReplay(fixed);
    if (!d.replay) return 0;
    const std::string again = game::EncodeReplay(*d.replay);
    const auto back = game::DecodeReplay(again);
    if (!back.replay || back.replay->frames.size() != d.replay->frames.size() ||
        back.replay->steering != d.replay->steering || back.replay->score != d.replay->score ||
        game::EncodeReplay(*back.replay) != again)
        std::abort();  // a replay that does not survive its own round trip
    return 0;
}
