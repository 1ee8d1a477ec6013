#pragma once
// Limits on how often one key (an account, an address, a device) may do something, and on how
// many Argon2id computations run at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class Database;

// Counts events per key over fixed windows of `windowSeconds` that start at a key's first event.
// A key with `limit` events in its current window is blocked until the window ends. Times are the
// server's clock (unix seconds), so tests move them. With a shared database the counts live in it
// (table throttle_counts, under `name`), so that every server process on it sees the same counts.
class Throttle {
  public:
    Throttle(int limit, int windowSeconds, Database* shared = nullptr, std::string name = {})
        : limit_(limit), window_(windowSeconds), shared_(shared), name_(std::move(name)) {}
    bool Blocked(const std::string& key, std::int64_t now);
    void Hit(const std::string& key, std::int64_t now);
    void Clear(const std::string& key);

  private:
    struct Entry {
        std::int64_t start = 0;
        int count = 0;
    };
    void Prune(std::int64_t now);  // caller holds mutex_

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::size_t pruneAt_ = 1024;
    int limit_;
    int window_;
    Database* shared_;
    std::string name_;
    std::atomic<unsigned> sharedHits_{0};
};

// A counting semaphore whose Acquire gives up after a wait; the slot is held by a Slot object.
class Slots {
  public:
    explicit Slots(int count) : free_(count) {}
    class Slot {
      public:
        explicit Slot(Slots* owner = nullptr) : owner_(owner) {}
        Slot(Slot&& o) noexcept : owner_(o.owner_) { o.owner_ = nullptr; }
        Slot& operator=(Slot&&) = delete;
        ~Slot() {
            if (owner_) owner_->Release();
        }
        explicit operator bool() const { return owner_ != nullptr; }

      private:
        Slots* owner_;
    };
    // An empty Slot when none came free within `wait`.
    Slot Acquire(std::chrono::milliseconds wait);

  private:
    void Release();
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
};

}  // namespace server
