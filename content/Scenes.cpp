#include "content/Scenes.h"

#include <mutex>

namespace content {

void RunSceneRegistrations();  // generated from the sub-folders' registrations

void RegisterScenes() {
    static std::once_flag once;  // a verification may start from a worker thread
    std::call_once(once, RunSceneRegistrations);
}

}  // namespace content
