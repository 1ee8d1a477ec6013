/*
 * Hands out instance ids from one atomic counter starting at 1, for copies too.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint64_t> g_nextInstanceId{1};
}

Object::Object() : instanceId_(g_nextInstanceId++) {}
Object::Object(const Object&) : std::enable_shared_from_this<Object>(), instanceId_(g_nextInstanceId++) {}

}  // namespace engine
