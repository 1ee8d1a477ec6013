#pragma once
// Work that must never hold the frame loop (decoding a picture from outside, however it came: a
// fetched picture, an own ad, a gallery pick) says so as it starts, with NoteOffLoopWork. Nothing
// happens unless a watch is set: then the watch learns what ran and on which thread, which is how
// a test shows that none of it ran on the thread that runs the frames.
#include <string>
#include <thread>
#include <vector>

namespace engine {

void NoteOffLoopWork(const char* what);

// Records every NoteOffLoopWork while it lives (one watch at a time).
class OffLoopWorkWatch {
  public:
    struct Entry {
        std::string what;
        std::thread::id thread;
    };
    OffLoopWorkWatch();
    ~OffLoopWorkWatch();
    OffLoopWorkWatch(const OffLoopWorkWatch&) = delete;
    OffLoopWorkWatch& operator=(const OffLoopWorkWatch&) = delete;

    std::vector<Entry> entries() const;
    // What ran on `thread` (the frame loop's, for a test).
    std::vector<std::string> RanOn(std::thread::id thread) const;

  private:
    friend void NoteOffLoopWork(const char*);
    std::vector<Entry> entries_;
};

}  // namespace engine
