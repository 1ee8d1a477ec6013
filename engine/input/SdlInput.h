#pragma once
// Turns SDL events into Input state. The window host calls this for every event it pumps; the
// scale converts window points to drawable pixels (high-DPI), and y is flipped to the bottom-left
// origin that Input uses.
union SDL_Event;

namespace engine {

struct PointerScale {
    float x = 1, y = 1;  // drawable pixels per window point
    int drawableWidth = 0, drawableHeight = 0;
};

// True when the event was an input event.
bool FeedSdlEvent(const SDL_Event& event, const PointerScale& scale);

}  // namespace engine
