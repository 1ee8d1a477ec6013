// Decodes each file as the client would (DecodeImage, then every GIF frame as the ad player
// does) and prints the outcome and the time taken. Peak memory: run under /usr/bin/time -v.
#include "platform/net/ImageCodec.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        const auto t0 = std::chrono::steady_clock::now();
        std::string why;
        auto tex = platform::DecodeImage(bytes, &why);
        std::string framesWhy;
        size_t frames = 0;
        if (bytes.rfind("GIF", 0) == 0) {
            auto gif = platform::DecodeGifFrames(bytes, &framesWhy);
            frames = gif ? gif->frames.size() : 0;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%s: %zu bytes, image %s, gif frames %zu%s%s, %.2f s\n", argv[i], bytes.size(),
                    tex ? "decoded" : ("refused (" + why + ")").c_str(), frames, framesWhy.empty() ? "" : " / ",
                    framesWhy.c_str(), s);
    }
    return 0;
}
