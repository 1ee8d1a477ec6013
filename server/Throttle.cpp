/*
 * Decides whether a key may make another attempt, and rations a fixed number of slots among
 * threads. A throttle keeps its counts either in a map under its mutex or, when it was given a
 * database, in rows that one upsert checks and updates. Attempts gathers the counts one request
 * took and gives them back when it is destroyed unless told to keep them. Slots stands apart: a
 * mutex and a condition variable guard its free and waiting counts.
 */
#include "server/Throttle.h"

#include "server/Database.h"

namespace server {

namespace {
// Past this many doublings a delay is longer than any window.
constexpr int kMaxDoublings = 20;
}  // namespace

bool Throttle::Take(const std::string& key, std::int64_t now) {
    if (shared_) {
        // One statement: the row lock orders attempts from every process, and the WHERE of the
        // update refuses (returns no row) an attempt over the limit without counting it.
        bool prune = false;
        {
            // Held for the counter only, so no thread waits on this mutex while another is in the
            // database.
            std::lock_guard lock(mutex_);
            prune = ++sharedTakes_ % 1024 == 0;
        }
        Database::Transaction tx(*shared_);
        bool taken = false;
        {
            // With delays, every accepted attempt moves window_start to now; without them it moves
            // only once the window has expired.
            auto s = delay_ > 0
                         ? tx.Prepare(
                               "INSERT INTO throttle_counts(name, key, window_start, count) VALUES(?,?,?,1) "
                               "ON CONFLICT(name, key) DO UPDATE SET "
                               "count=CASE WHEN throttle_counts.window_start<=? THEN 1 ELSE throttle_counts.count+1 END, "
                               "window_start=excluded.window_start "
                               "WHERE throttle_counts.window_start<=? OR throttle_counts.count<? OR "
                               "(throttle_counts.count-?<? AND throttle_counts.window_start+"
                               "(CAST(? AS BIGINT)<<CAST(throttle_counts.count-? AS INTEGER))<=?) "
                               "RETURNING count")
                         : tx.Prepare(
                               "INSERT INTO throttle_counts(name, key, window_start, count) VALUES(?,?,?,1) "
                               "ON CONFLICT(name, key) DO UPDATE SET "
                               "count=CASE WHEN throttle_counts.window_start<=? THEN 1 ELSE throttle_counts.count+1 END, "
                               "window_start=CASE WHEN throttle_counts.window_start<=? THEN excluded.window_start "
                               "ELSE throttle_counts.window_start END "
                               "WHERE throttle_counts.window_start<=? OR throttle_counts.count<? "
                               "RETURNING count");
            const std::int64_t since = now - window_;
            // The first five parameters fit both statements; from the sixth on their order
            // differs, so a new placeholder shifts the binds below.
            s.Bind(1, name_).Bind(2, key).Bind(3, now).Bind(4, since).Bind(5, since);
            if (delay_ > 0)
                s.Bind(6, limit_)
                    .Bind(7, limit_)
                    .Bind(8, kMaxDoublings)
                    .Bind(9, delay_)
                    .Bind(10, limit_)
                    .Bind(11, now);
            else
                s.Bind(6, since).Bind(7, limit_);
            taken = s.Step();
            while (s.Step()) {
            }
        }
        if (prune)
            tx.Prepare("DELETE FROM throttle_counts WHERE name=? AND window_start<=?")
                .Bind(1, name_)
                .Bind(2, now - window_)
                .Run();
        tx.Commit();
        return taken;
    }
    std::lock_guard lock(mutex_);
    // Must come before the reference is taken, since the sweep may erase this very key's entry.
    if (entries_.size() >= pruneAt_) Prune(now);
    Entry& e = entries_[key];
    // With a window of 60 and now 1000, a start of 940 has expired and 941 still counts. A new
    // entry has count 0 and so passes as expired.
    const bool expired = e.count == 0 || e.start <= now - window_;
    if (!expired && e.count >= limit_) {
        if (delay_ <= 0) return false;
        const int over = e.count - limit_;
        // With limit 3 and delay 10, a count of 3 waits 10 seconds and a count of 5 waits 10 << 2
        // = 40. The cap is tested first to bound the shift.
        if (over >= kMaxDoublings || e.start + (static_cast<std::int64_t>(delay_) << over) > now) return false;
    }
    if (expired) e = {now, 0};
    ++e.count;
    if (delay_ > 0) e.start = now;
    return true;
}

// Lowers only the count: the stored start stays, and a key that is absent or at zero is left
// alone.
void Throttle::Refund(const std::string& key) {
    if (shared_) {
        Database::Transaction tx(*shared_);
        tx.Prepare("UPDATE throttle_counts SET count=count-1 WHERE name=? AND key=? AND count>0")
            .Bind(1, name_)
            .Bind(2, key)
            .Run();
        tx.Commit();
        return;
    }
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.count > 0) --it->second.count;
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

// Uses the same cutoff as Take, so a dropped entry would have been treated as expired anyway.
void Throttle::Prune(std::int64_t now) {
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->second.start <= now - window_ ? entries_.erase(it) : std::next(it);
    // Keys still inside their window stay; the next sweep waits until the map has doubled.
    pruneAt_ = std::max<std::size_t>(1024, entries_.size() * 2);
}

// Catches per entry, because an exception leaving a destructor ends the program and the remaining
// refunds must still run. The throttles must outlive this object.
Attempts::~Attempts() {
    if (kept_) return;
    for (auto& [throttle, key] : taken_) {
        try {
            throttle->Refund(key);
        } catch (...) {
            // a count left standing errs on the safe side
        }
    }
}

// When a later throttle refuses, the earlier ones stay listed and are refunded on destruction.
bool Attempts::Take(Throttle& t, const std::string& key) {
    if (!t.Take(key, now_)) return false;
    taken_.emplace_back(&t, key);
    return true;
}

Slots::Slot Slots::Acquire(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (free_ <= 0) {
        if (waiting_ >= queue_) return Slot();
        ++waiting_;
        // The wait releases the mutex, so a newcomer can take a freed slot first; the predicate
        // then keeps this thread waiting for the rest of its time.
        const bool got = freed_.wait_for(lock, wait, [this] { return free_ > 0; });
        --waiting_;
        if (!got) return Slot();
    }
    --free_;
    return Slot(this);
}

bool Slots::Full() {
    std::lock_guard lock(mutex_);
    return free_ <= 0 && waiting_ >= queue_;
}

void Slots::Release() {
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    // One slot came free, so one waiter is woken, after the unlock so that it need not block on
    // the mutex held here.
    freed_.notify_one();
}

}  // namespace server
