#pragma once
// Pictures of the own ad server, drawn at start-up: a static PNG or an animated GIF per campaign.
#include <cstdint>
#include <string>
#include <vector>

namespace server::ads {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3
};

// Draws one frame of a campaign picture: background in `color`, a moving band in `accent`
// (frame / frames of the way across) and the title in block letters.
Image DrawAd(int width, int height, std::uint32_t color, std::uint32_t accent, const std::string& title,
             int frame, int frames);

std::string EncodePng(const Image& image);
// Animated GIF, looping forever; every frame shown for delayCs hundredths of a second. The frames'
// colours are reduced to one shared palette of at most 256 entries.
std::string EncodeGif(const std::vector<Image>& frames, int delayCs);

}  // namespace server::ads
