#include "content/Scenes.h"

namespace content {

void RunSceneRegistrations();  // generated from the sub-folders' registrations

void RegisterScenes() {
    static bool done = false;
    if (done) return;
    done = true;
    RunSceneRegistrations();
}

}  // namespace content
