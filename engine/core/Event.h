#pragma once
// Typed multicast events. Handlers may be added and removed at any time, also while the event is
// being raised: a handler removed during a raise is not called afterwards, one added during a
// raise is called from the next raise on. Raising with no handler does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using EventHandle = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    EventHandle Add(Handler h) {
        auto e = std::make_shared<Entry>(Entry{nextId_++, std::move(h), true});
        entries_.push_back(e);
        return e->id;
    }
    EventHandle operator+=(Handler h) { return Add(std::move(h)); }

    void Remove(EventHandle id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive = false;
                entries_.erase(it);
                return;
            }
        }
    }
    void operator-=(EventHandle id) { Remove(id); }

    void RemoveAll() {
        for (auto& e : entries_) e->alive = false;
        entries_.clear();
    }

    bool Empty() const { return entries_.empty(); }
    size_t Count() const { return entries_.size(); }

    void Raise(Args... args) const {
        if (entries_.empty()) return;
        const auto snapshot = entries_;
        for (const auto& e : snapshot)
            if (e->alive) e->fn(args...);
    }
    void operator()(Args... args) const { Raise(args...); }

private:
    struct Entry {
        EventHandle id;
        Handler fn;
        bool alive;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    EventHandle nextId_ = 1;
};

// Removes its handler when it goes out of scope.
template <class... Args>
class ScopedHandler {
public:
    ScopedHandler() = default;
    ScopedHandler(Event<Args...>& ev, typename Event<Args...>::Handler h) : ev_(&ev), id_(ev.Add(std::move(h))) {}
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;
    ScopedHandler(ScopedHandler&& o) noexcept : ev_(o.ev_), id_(o.id_) { o.ev_ = nullptr; }
    ScopedHandler& operator=(ScopedHandler&& o) noexcept {
        Reset();
        ev_ = o.ev_;
        id_ = o.id_;
        o.ev_ = nullptr;
        return *this;
    }
    ~ScopedHandler() { Reset(); }
    void Reset() {
        if (ev_) ev_->Remove(id_);
        ev_ = nullptr;
    }

private:
    Event<Args...>* ev_ = nullptr;
    EventHandle id_ = 0;
};

}  // namespace engine
