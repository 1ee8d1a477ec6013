#pragma once
// The "first instance wins" rule of the game's services: the first component of a kind to wake
// becomes the instance; a later copy removes its whole object. The copy is removed at the end of
// the frame, not at once: it usually wakes while its object is still being built (a component
// being added, a scene builder running), and pulling the object away there would leave the
// builder holding a destroyed object.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

// Scene: the instance lives and dies with its scene; Persistent: kept across scene loads.
enum class InstanceLifetime { Scene, Persistent };

template <class T>
class SingleInstance {
  public:
    T* get() const { return instance_; }

    // Call from Awake. True when `self` is now the instance (a persistent one at the root of
    // the hierarchy is kept across scene loads); false when another instance exists, in which
    // case the caller's object is on its way out and the caller should stop.
    bool Claim(T& self, InstanceLifetime lifetime = InstanceLifetime::Persistent) {
        if (instance_ && instance_ != &self) {
            Destroy(self.gameObject());
            return false;
        }
        instance_ = &self;
        if (lifetime == InstanceLifetime::Persistent && !self.transform().parent())
            DontDestroyOnLoad(self.gameObject());
        return true;
    }

    // Call from OnDestroy.
    void Release(const T& self) {
        if (instance_ == &self) instance_ = nullptr;
    }

  private:
    T* instance_ = nullptr;
};

}  // namespace engine
