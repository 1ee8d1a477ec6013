#include "engine/core/OffLoopWork.h"

namespace engine {
namespace {

// One lock for the watch pointer and the entries: a worker still running when its test's watch
// goes cannot reach the gone watch.
std::mutex g_mutex;
OffLoopWorkWatch* g_watch = nullptr;

}  // namespace

void NoteOffLoopWork(const char* what) {
    std::lock_guard lock(g_mutex);
    if (g_watch) g_watch->entries_.push_back({what, std::this_thread::get_id()});
}

OffLoopWorkWatch::OffLoopWorkWatch() {
    std::lock_guard lock(g_mutex);
    g_watch = this;
}

OffLoopWorkWatch::~OffLoopWorkWatch() {
    std::lock_guard lock(g_mutex);
    if (g_watch == this) g_watch = nullptr;
}

std::vector<OffLoopWorkWatch::Entry> OffLoopWorkWatch::entries() const {
    std::lock_guard lock(g_mutex);
    return entries_;
}

std::vector<std::string> OffLoopWorkWatch::RanOn(std::thread::id thread) const {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.thread == thread) out.push_back(e.what);
    return out;
}

}  // namespace engine
