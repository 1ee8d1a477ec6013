#pragma once
// The size of the window's drawable area in pixels. The window host sets it; headless runs keep
// the portrait default.
namespace engine {

class Screen {
public:
    static int width() { return Size().w; }
    static int height() { return Size().h; }
    static float dpi() { return Size().dpi; }
    static bool isLandscape() { return Size().w > Size().h; }
    static void Set(int w, int h, float dpi = 160.0f) { Size() = {w, h, dpi}; }

private:
    struct Dims {
        int w = 540, h = 960;
        float dpi = 160.0f;
    };
    static Dims& Size() {
        thread_local Dims d;  // per thread, like the runtime
        return d;
    }
};

}  // namespace engine
