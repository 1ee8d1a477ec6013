/*
 * Keeps a per-thread list of enabled lights in the order they were enabled, from which main()
 * picks the earliest directional one, or null.
 */
#include "engine/render/Light.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {
std::vector<Light*>& Lights() {
    thread_local std::vector<Light*> l;  // per thread, like the runtime
    return l;
}
}  // namespace

void Light::OnEnable() {
    Lights().push_back(this);
}
void Light::OnDisable() {
    std::erase(Lights(), this);
}
Light* Light::main() {
    for (Light* l : Lights())
        if (l->type == LightType::Directional) return l;
    return nullptr;
}

}  // namespace engine
