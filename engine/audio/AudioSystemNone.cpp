// The audio system of a build without a sound library (the simulation-only builds for other
// targets, cmake/VantoSimulationCore.cmake): no AudioSystem is ever made, so Current() is null and
// every AudioSource and Feedback call finds none and plays nothing. The members below exist only
// for the linker and are never reached.
#include <atomic>

#include "engine/audio/AudioSystem.h"

namespace engine {

namespace {
std::atomic<uint64_t> g_nextOwner{1};
}  // namespace

uint64_t AudioSystem::NewOwnerId() {
    return g_nextOwner++;
}
AudioSystem* AudioSystem::Current() {
    return nullptr;
}
AudioSystem::~AudioSystem() = default;
VoiceId AudioSystem::Play(const AudioClipPtr&, const VoiceParams&) {
    return 0;
}
void AudioSystem::Stop(VoiceId) {}
void AudioSystem::StopOwner(uint64_t) {}
void AudioSystem::SetOwnerPaused(uint64_t, bool) {}
void AudioSystem::SetOwnerGain(uint64_t, float) {}
int AudioSystem::PlayingCount(uint64_t) {
    return 0;
}
void AudioSystem::BeginFrame() {}

}  // namespace engine
