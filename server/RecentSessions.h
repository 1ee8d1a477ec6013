#pragma once
// Sessions the store confirmed a moment ago, for replies answered on the event loop, which never
// waits for the store. An entry is trusted for `ttl` after its check and never past its access
// token's expiry; a session that ends in this process drops every entry at once (Forget), so here
// it is refused from its next request on; one ended by another process sharing the store is
// refused once its entry runs out. Only the tournament list, the same for every player, is answered
// this way: everything else checks its session in the store.
#include "server/Crypto.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace server {

class RecentSessions {
  public:
    struct Found {
        std::int64_t sessionId = 0, userId = 0;
    };

    // ttl 0: nothing is remembered.
    RecentSessions(std::chrono::milliseconds ttl, std::size_t capacity) : ttl_(ttl), capacity_(capacity) {}

    // Read before the store is asked, and given back to Remember: a check that raced with a
    // Forget is not remembered.
    std::uint64_t Generation() const {
        std::lock_guard lock(mutex_);
        return generation_;
    }

    void Remember(const crypto::Digest& access, Found found, std::int64_t accessExpires, std::uint64_t generation) {
        if (ttl_.count() <= 0) return;
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
        if (entries_.size() >= capacity_ && entries_.find(access) == entries_.end()) {
            std::erase_if(entries_, [&](const auto& e) { return now - e.second.checked >= ttl_; });
            if (entries_.size() >= capacity_) entries_.clear();
        }
        entries_[access] = Entry{found, accessExpires, now};
    }

    // The session of an access token confirmed within ttl and not expired at `now` (the server's
    // clock, seconds).
    std::optional<Found> Find(const crypto::Digest& access, std::int64_t now) const {
        if (ttl_.count() <= 0) return std::nullopt;
        const auto steady = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(access);
        if (it == entries_.end() || steady - it->second.checked >= ttl_ || it->second.expires <= now)
            return std::nullopt;
        return it->second.found;
    }

    // After a session was revoked or its tokens replaced (once that is committed).
    void Forget() {
        std::lock_guard lock(mutex_);
        ++generation_;
        entries_.clear();
    }

  private:
    struct Entry {
        Found found;
        std::int64_t expires = 0;
        std::chrono::steady_clock::time_point checked;
    };
    // A digest is uniform already: its first bytes are the hash.
    struct DigestHash {
        std::size_t operator()(const crypto::Digest& d) const {
            std::size_t h;
            std::memcpy(&h, d.data(), sizeof h);
            return h;
        }
    };

    const std::chrono::milliseconds ttl_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::unordered_map<crypto::Digest, Entry, DigestHash> entries_;
    std::uint64_t generation_ = 0;
};

}  // namespace server
