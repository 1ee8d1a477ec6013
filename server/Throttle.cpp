#include "server/Throttle.h"

namespace server {

bool Throttle::Blocked(const std::string& key, std::int64_t now) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    return it != entries_.end() && now < it->second.start + window_ && it->second.count >= limit_;
}

void Throttle::Hit(const std::string& key, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= pruneAt_) Prune(now);
    Entry& e = entries_[key];
    if (e.count == 0 || now >= e.start + window_) e = {now, 0};
    ++e.count;
}

void Throttle::Clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void Throttle::Prune(std::int64_t now) {
    for (auto it = entries_.begin(); it != entries_.end();)
        it = now >= it->second.start + window_ ? entries_.erase(it) : std::next(it);
    // Keys still inside their window stay; the next sweep waits until the map has doubled.
    pruneAt_ = std::max<std::size_t>(1024, entries_.size() * 2);
}

Slots::Slot Slots::Acquire(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, wait, [this] { return free_ > 0; })) return Slot();
    --free_;
    return Slot(this);
}

void Slots::Release() {
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    freed_.notify_one();
}

}  // namespace server
