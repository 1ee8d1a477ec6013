#pragma once
// Limits on how often one key (an account, an address, a device) may do something, and on how
// many Argon2id computations run or wait at once.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

class Database;

// Counts attempts per key. An attempt is counted by Take() before the thing it guards is done,
// in one atomic step with the check of the limit, so that attempts made at once cannot pass the
// limit together; a refused attempt is not counted.
// - Fixed window (delaySeconds 0): at most `limit` attempts in a window of `windowSeconds` that
//   starts at the key's first one.
// - Growing delays (delaySeconds > 0): the first `limit` attempts are free; after that each one
//   must wait delaySeconds after the previous, doubling with every further attempt; the count is
//   forgotten `windowSeconds` after the last attempt.
// Times are the server's clock (unix seconds), so tests move them. With a shared database the
// counts live in it (table throttle_counts, under `name`), so that every server process on it sees
// the same counts; the caller then holds no database connection of its own while it calls.
class Throttle {
  public:
    Throttle(int limit, int windowSeconds, Database* shared = nullptr, std::string name = {}, int delaySeconds = 0)
        : limit_(limit), window_(windowSeconds), delay_(delaySeconds), shared_(shared), name_(std::move(name)) {}
    // Counts an attempt; false (nothing counted) when the key is at its limit.
    [[nodiscard]] bool Take(const std::string& key, std::int64_t now);
    // Takes back one counted attempt (one that turned out not to be a failure).
    void Refund(const std::string& key);
    void Clear(const std::string& key);

  private:
    struct Entry {
        std::int64_t start = 0;  // fixed window: its start; growing delays: the last attempt
        int count = 0;
    };
    void Prune(std::int64_t now);  // caller holds mutex_

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::size_t pruneAt_ = 1024;
    int limit_;
    int window_;
    int delay_;
    Database* shared_;
    std::string name_;
    unsigned sharedTakes_ = 0;  // under mutex_
};

// Attempts of one request, counted before its check. Take() counts one (false at a limit); the
// ones taken are taken back when the object goes, unless Keep() said they were failures (or
// events that count whatever their outcome).
class Attempts {
  public:
    explicit Attempts(std::int64_t now) : now_(now) {}
    Attempts(const Attempts&) = delete;
    Attempts& operator=(const Attempts&) = delete;
    ~Attempts();
    [[nodiscard]] bool Take(Throttle& t, const std::string& key);
    void Keep() { kept_ = true; }

  private:
    std::int64_t now_;
    bool kept_ = false;
    std::vector<std::pair<Throttle*, std::string>> taken_;
};

// A counting semaphore with a bounded queue: Acquire takes a free slot, or waits for one up to
// `wait` when fewer than `queue` others are waiting, and gives up at once when the queue is full.
// The slot is held by a Slot object.
class Slots {
  public:
    explicit Slots(int count, int queue = 1 << 30) : free_(count), queue_(queue) {}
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
    // An empty Slot when the queue is full or none came free within `wait`.
    Slot Acquire(std::chrono::milliseconds wait);
    // Whether an Acquire now would give up at once (a glance: no slot free and the queue full).
    bool Full();

  private:
    void Release();
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
    int queue_;
    int waiting_ = 0;
};

}  // namespace server
