#pragma once
// Base of every scene object, and the weak reference that cross references between them use.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    Object(const Object&);  // a copy is a new object: new id, not destroyed
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    uint64_t GetInstanceID() const { return instanceId_; }
    // True once the object has been destroyed (after a deferred Destroy took effect).
    bool IsDestroyed() const { return destroyed_; }

protected:
    friend class Runtime;
    friend class GameObject;
    bool destroyed_ = false;

private:
    uint64_t instanceId_;
};

// A weak handle to a scene object. It reads as empty once the target is destroyed, even while
// something else briefly holds it alive. Never owns its target.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Assign(target); }
    Ref(T& target) { Assign(&target); }
    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) : ptr_(other.weak()) {}

    T* get() const {
        auto s = ptr_.lock();
        if (!s || s->IsDestroyed()) return nullptr;
        return s.get();
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { ptr_.reset(); }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }
    bool operator==(const T* o) const { return get() == o; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    const std::weak_ptr<T>& weak() const { return ptr_; }

private:
    void Assign(T* target) {
        if (!target) return;
        auto self = static_cast<Object*>(target)->weak_from_this().lock();
        if (self) ptr_ = std::static_pointer_cast<T>(self);
    }
    std::weak_ptr<T> ptr_;
};

}  // namespace engine
