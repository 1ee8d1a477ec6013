/*
 * Counts hits per key in fixed windows and hands out a limited number of slots to waiting callers.
 * A throttle keeps its counts in a shared database or in a map guarded by mutex_, and both
 * branches apply the same window rule. Blocked only reads, so callers must report events through
 * Hit.
 */
#include "server/Throttle.h"

#include "server/Database.h"

namespace server {

bool Throttle::Blocked(const std::string& key, std::int64_t now) {
    if (shared_) {
        Database::Reader rd(*shared_);
        // The same test as now < start + window_ below: with start 1000 and a window of 60, the
        // row counts up to 1059 and no longer at 1060.
        auto s = rd.Prepare("SELECT count FROM throttle_counts WHERE name=? AND key=? AND window_start>?");
        s.Bind(1, name_).Bind(2, key).Bind(3, now - window_);
        return s.Step() && s.Int(0) >= limit_;
    }
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    return it != entries_.end() && now < it->second.start + window_ && it->second.count >= limit_;
}

void Throttle::Hit(const std::string& key, std::int64_t now) {
    if (shared_) {
        // One statement: hits from several processes at once each count.
        Database::Transaction tx(*shared_);
        tx.Prepare(
              "INSERT INTO throttle_counts(name, key, window_start, count) VALUES(?,?,?,1) "
              "ON CONFLICT(name, key) DO UPDATE SET "
              "count=CASE WHEN throttle_counts.window_start>? THEN throttle_counts.count+1 ELSE 1 END, "
              "window_start=CASE WHEN throttle_counts.window_start>? THEN throttle_counts.window_start "
              "ELSE excluded.window_start END")
            .Bind(1, name_)
            .Bind(2, key)
            .Bind(3, now)
            .Bind(4, now - window_)
            .Bind(5, now - window_)
            .Run();
        // Rows of keys that never come back would otherwise stay, so every 1024th hit on this
        // object removes the ended windows under its name.
        if (++sharedHits_ % 1024 == 0)
            tx.Prepare("DELETE FROM throttle_counts WHERE name=? AND window_start<=?")
                .Bind(1, name_)
                .Bind(2, now - window_)
                .Run();
        tx.Commit();
        return;
    }
    std::lock_guard lock(mutex_);
    if (entries_.size() >= pruneAt_) Prune(now);
    Entry& e = entries_[key];
    // A new key has count 0 and starts its window now, as does a key whose window has ended.
    if (e.count == 0 || now >= e.start + window_) e = {now, 0};
    ++e.count;
}

void Throttle::Clear(const std::string& key) {
    if (shared_) {
        Database::Transaction tx(*shared_);
        tx.Prepare("DELETE FROM throttle_counts WHERE name=? AND key=?").Bind(1, name_).Bind(2, key).Run();
        tx.Commit();
        return;
    }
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
    // The predicate is tested before waiting, so a free slot is taken even with a zero wait.
    if (!freed_.wait_for(lock, wait, [this] { return free_ > 0; })) return Slot();
    --free_;
    return Slot(this);
}

void Slots::Release() {
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    // Notifying after the lock is released lets the woken thread take mutex_ at once.
    freed_.notify_one();
}

}  // namespace server
