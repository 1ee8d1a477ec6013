/*
 * Plays clips as voices, each on an SDL_mixer channel or, without a device, as an entry that
 * simply lasts its clip's length on a clock. Play and PlayMusic pick a channel and hand over to
 * Start, which converts the clip, sets the volume and records the voice. Ended channels are
 * reported from the audio thread into a locked queue, and Collect later applies those reports to
 * the voice list. Channel 0 belongs to music. Collect, Stop and StopOwner erase voices, so a Voice
 * pointer must not be kept across them.
 */
#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Finished-channel reports from SDL_mixer's audio thread. Only one system at a time owns the
// device and this queue. Lock order: SDL's audio lock may be held when the call-back takes
// g_mutex; nothing holds g_mutex while calling into SDL.
struct FinishQueue {
    // Set while a system holds the device; OpenDevice refuses a second one by it.
    bool active = false;
    // Channel and generation for each ended sound, waiting for Collect.
    std::vector<std::pair<int, uint32_t>> finished;
    // One counter per channel, raised at each start. Atomic, because Start changes it without
    // g_mutex while the call-back may read it.
    std::unique_ptr<std::atomic<uint32_t>[]> generation;
    // The channel limit, not the current count, so the array never has to be reallocated when
    // channels are added.
    int size = 0;
};
std::mutex g_mutex;
FinishQueue g_finish;

// Only queues the report: the voice list is not locked and must not be touched from the audio
// thread.
void OnChannelFinished(int channel) {
    std::lock_guard lock(g_mutex);
    if (!g_finish.active || channel < 0 || channel >= g_finish.size) return;
    g_finish.finished.emplace_back(channel, g_finish.generation[channel].load());
}

std::atomic<uint64_t> g_nextOwner{1};

// Maps 0 to 1 onto the mixer's 0 to 128; 0.5 gives 64.
int ToMixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

const auto g_processStart = std::chrono::steady_clock::now();

}  // namespace

// The Mix_Chunk points into pcm, so the vector must not be resized after loading and has to live
// as long as the chunk.
struct AudioSystem::Chunk {
    std::vector<int16_t> pcm;
    Mix_Chunk* chunk = nullptr;
    ~Chunk() {
        if (chunk) Mix_FreeChunk(chunk);  // the PCM stays ours: QuickLoad does not copy it
    }
};

uint64_t AudioSystem::NewOwnerId() {
    return g_nextOwner++;
}

std::shared_ptr<AudioSystem> AudioSystem::Create(AudioSystemOptions options) {
    return std::shared_ptr<AudioSystem>(new AudioSystem(options));
}

AudioSystem* AudioSystem::Current() {
    Runtime* rt = Runtime::TryCurrent();
    return rt ? rt->GetSystem<AudioSystem>() : nullptr;
}

AudioSystem::AudioSystem(AudioSystemOptions options) : options_(options) {
    // Two is the least that works: channel 0 for music and one for sounds.
    options_.maxChannels = std::max(options_.maxChannels, 2);
    options_.initialChannels = std::clamp(options_.initialChannels, 2, options_.maxChannels);
    OpenDevice();
    if (!device_) {
        // Playing still "works": voices last their clip's length on the clock.
        channelCount_ = 0;
        if (options_.openDevice)
            Log::Warning("Audio: no sound device ({}); the game runs silent", silentReason_);
        else
            Log::Info("Audio: silent ({})", silentReason_);
    }
}

void AudioSystem::OpenDevice() {
    if (!options_.openDevice) {
        silentReason_ = "sound switched off for this run";
        return;
    }
    {
        // The lock ends with this block, before the SDL calls below, to keep the lock order.
        std::lock_guard lock(g_mutex);
        if (g_finish.active) {
            silentReason_ = "the sound device is already held by another audio system";
            return;
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        silentReason_ = fmt::format("audio driver failed: {}", SDL_GetError());
        return;
    }
    ownsSdlAudio_ = true;
    // SDL_mixer records a pause as the tick count at that moment, 0 meaning "not paused": a pause
    // in SDL's first millisecond would be lost. Let the clock move past 0 first.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    // No format changes allowed: SDL converts to the device, and our chunks are always S16 stereo.
    if (Mix_OpenAudioDevice(options_.frequency, AUDIO_S16SYS, 2, options_.chunkSize, nullptr, 0) != 0) {
        silentReason_ = fmt::format("no audio device: {}", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSdlAudio_ = false;
        return;
    }
    {
        std::lock_guard lock(g_mutex);
        g_finish.active = true;
        g_finish.finished.clear();
        g_finish.size = options_.maxChannels;
        // The counters exist before the call-back is installed, so the first report already finds
        // them.
        g_finish.generation = std::make_unique<std::atomic<uint32_t>[]>(options_.maxChannels);
    }
    channelCount_ = Mix_AllocateChannels(options_.initialChannels);
    channelVoice_.assign(channelCount_, 0);
    // This only keeps the mixer's own automatic choice off channel 0; FreeChannel avoids it by
    // counting from 1.
    Mix_ReserveChannels(1);  // channel 0: music
    Mix_ChannelFinished(&OnChannelFinished);
    device_ = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::Info("Audio: SDL_mixer on driver '{}', {} Hz, {} mixing channels", driver ? driver : "?",
              options_.frequency, channelCount_);
}

AudioSystem::~AudioSystem() {
    if (device_) {
        // Everything is halted first, so that nothing is still mixing from the PCM when the voices
        // and chunks are released.
        Mix_HaltChannel(-1);
        voices_.clear();
        chunks_.clear();
        Mix_ChannelFinished(nullptr);
        {
            std::lock_guard lock(g_mutex);
            g_finish.active = false;
            g_finish.finished.clear();
        }
        Mix_CloseAudio();
    }
    if (ownsSdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Times are only compared with each other. With a runtime they follow its unscaled time, so a
// silent voice ends in step with the frames and not with the wall clock.
double AudioSystem::Now() const {
    if (Runtime* rt = Runtime::TryCurrent()) return rt->time().unscaledTime;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_processStart).count();
}

// Retires voices that have ended. It marks them with id 0 and erases them at the end, so pointers
// from Find taken before a call may dangle.
void AudioSystem::Collect() {
    if (device_) {
        std::vector<std::pair<int, uint32_t>> done;
        {
            std::lock_guard lock(g_mutex);
            // Swapping keeps the lock short; the audio thread waits for nothing but this.
            done.swap(g_finish.finished);
        }
        for (auto [channel, generation] : done) {
            // Zero means the voice was already halted and its channel released.
            if (channel >= static_cast<int>(channelVoice_.size()) || channelVoice_[channel] == 0) continue;
            Voice* v = Find(channelVoice_[channel]);
            // A report for a sound that was stopped and replaced on this channel is stale.
            if (!v || v->generation != generation) continue;
            channelVoice_[channel] = 0;
            v->id = 0;
        }
    }
    const double now = Now();
    // Voices without a channel end by the clock: started at 10.0 with a duration of 1.5, one is
    // over at 11.5. Loops and paused voices are passed over.
    for (Voice& v : voices_)
        if (v.id && v.channel < 0 && !v.loop && v.pausedAt < 0 && now >= v.started + v.duration) v.id = 0;
    // Runs before the erase, while the ended music voice can still be recognised by its owner.
    for (const Voice& v : voices_)
        if (v.id == 0 && v.owner == kMusicOwner) {
            musicVoice_ = 0;
            musicPaused_ = false;
        }
    std::erase_if(voices_, [](const Voice& v) { return v.id == 0; });
}

AudioSystem::Voice* AudioSystem::Find(VoiceId id) {
    if (id == 0) return nullptr;
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void AudioSystem::BeginFrame() {
    Collect();
    // Drops conversions whose clip no longer exists. A voice holds its own pointer to its chunk,
    // so erasing the entry does not free PCM that is still playing.
    for (auto it = chunks_.begin(); it != chunks_.end();)
        it = it->second.clip.expired() ? chunks_.erase(it) : std::next(it);
}

// Tries an idle channel, then more channels, then the oldest one-shot's channel. Returns -1 when
// only loops and music are left, and the new sound then runs on the clock alone.
int AudioSystem::FreeChannel() {
    for (int ch = 1; ch < channelCount_; ++ch)
        if (channelVoice_[ch] == 0 && !Mix_Playing(ch)) return ch;
    if (channelCount_ < options_.maxChannels) {
        const int before = channelCount_;
        // Doubles up to the limit: with a limit of 20, 8 channels become 16 and then 20. The old
        // count is the index of the first new channel.
        channelCount_ = Mix_AllocateChannels(std::min(options_.maxChannels, channelCount_ * 2));
        channelVoice_.resize(channelCount_, 0);
        Log::Debug("Audio: {} mixing channels", channelCount_);
        if (channelCount_ > before) return before;
    }
    // At the limit the oldest one-shot gives way; loops and music keep their channels.
    Voice* oldest = nullptr;
    // Testing for a channel above 0 leaves out both music and voices that have no channel.
    for (Voice& v : voices_)
        if (v.channel > 0 && !v.loop && (!oldest || v.started < oldest->started)) oldest = &v;
    if (!warnedChannelLimit_) {
        Log::Warning("Audio: all {} mixing channels busy; the oldest sound is cut short", channelCount_);
        warnedChannelLimit_ = true;
    }
    if (!oldest) return -1;
    // Saved first, because HaltVoice resets the voice's channel to -1.
    const int ch = oldest->channel;
    HaltVoice(*oldest);
    oldest->id = 0;
    std::erase_if(voices_, [](const Voice& v) { return v.id == 0; });
    return ch;
}

std::shared_ptr<AudioSystem::Chunk> AudioSystem::ChunkFor(const AudioClipPtr& clip, float pitch) {
    // Pitch is part of the key in thousandths, so 1.0 and 1.0004 share one conversion while 1.0
    // and 1.001 do not.
    const std::pair<uint64_t, int> key{clip->id(), static_cast<int>(std::lround(pitch * 1000.0f))};
    if (auto it = chunks_.find(key); it != chunks_.end() && !it->second.clip.expired())
        return it->second.chunk;

    // Resample (clip rate and pitch to the device rate, linear interpolation) into S16 stereo.
    const auto& in = clip->samples();
    // Clip samples to advance per output frame: a 22050 Hz clip at pitch 1 on a 44100 Hz device
    // gives 0.5.
    const double step = static_cast<double>(clip->frequency()) * pitch / options_.frequency;
    // Counts the positions up to the last sample: 101 samples at step 0.5 give 100 / 0.5 + 1 = 201
    // frames. Empty input is handled apart, as size() - 1 would wrap around.
    const size_t frames = in.empty() ? 0 : static_cast<size_t>(static_cast<double>(in.size() - 1) / step) + 1;
    auto chunk = std::make_shared<Chunk>();
    chunk->pcm.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double pos = static_cast<double>(i) * step;
        const size_t j = static_cast<size_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(j));
        // On the last frame j + 1 can lie past the end; the limit repeats the final sample
        // instead.
        const float a = in[std::min(j, in.size() - 1)], b = in[std::min(j + 1, in.size() - 1)];
        const auto s = static_cast<int16_t>(std::lround((a + (b - a) * frac) * 32767.0f));
        chunk->pcm[2 * i] = s;
        chunk->pcm[2 * i + 1] = s;
    }
    chunk->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(chunk->pcm.data()),
                                     static_cast<Uint32>(chunk->pcm.size() * sizeof(int16_t)));
    if (!chunk->chunk) {
        Log::Error("Audio: clip '{}' cannot be handed to the mixer: {}", clip->name(), Mix_GetError());
        return nullptr;
    }
    chunks_[key] = {clip, chunk};
    return chunk;
}

float AudioSystem::EffectiveVolume(const Voice& v) const {
    const float music = v.owner == kMusicOwner ? (musicMuted_ ? 0.0f : musicVolume_) : 1.0f;
    // The factors multiply: gain 0.5, scale 0.5 and master 0.8 give 0.2. A scale above 1 can make
    // up for a low gain, but the result stops at 1.
    return std::clamp(muted_ ? 0.0f : v.gain * v.scale * music * masterVolume_, 0.0f, 1.0f);
}

void AudioSystem::ApplyVolume(const Voice& v) {
    if (v.channel >= 0) Mix_Volume(v.channel, ToMixVolume(EffectiveVolume(v)));
}

// For a voice on a channel this reads the mixer's own value (-1 asks without setting), so it comes
// back in steps of 1/128: 0.3 is stored as 38 and returns about 0.297. An ended or unknown voice
// gives -1.
float AudioSystem::VoiceVolume(VoiceId voice) {
    Collect();
    const Voice* v = Find(voice);
    if (!v) return -1.0f;
    if (v->channel >= 0) return static_cast<float>(Mix_Volume(v->channel, -1)) / MIX_MAX_VOLUME;
    return EffectiveVolume(*v);
}

// Silences the channel but leaves the voice in the list; callers set its id to 0 and erase it.
void AudioSystem::HaltVoice(Voice& v) {
    if (v.channel < 0) return;
    Mix_HaltChannel(v.channel);  // its finished report carries the old generation: ignored
    if (channelVoice_[v.channel] == v.id) channelVoice_[v.channel] = 0;
    v.channel = -1;
}

// Expects a clip that is not null or empty, and a channel that is free or -1. The voice is
// recorded even if the mixer fails, so callers get a usable id.
VoiceId AudioSystem::Start(const AudioClipPtr& clip, const VoiceParams& params, int channel) {
    Voice v;
    v.id = nextVoice_++;
    v.owner = params.owner;
    v.clip = clip;
    v.gain = params.gain;
    v.scale = params.scale;
    v.loop = params.loop;
    // The lower bound also keeps the division below away from zero; a NaN or infinite pitch counts
    // as 1.
    const float pitch = std::clamp(std::isfinite(params.pitch) ? params.pitch : 1.0f, 0.05f, 8.0f);
    v.duration = v.loop ? std::numeric_limits<double>::infinity() : clip->length() / pitch;
    v.started = Now();
    if (device_ && channel >= 0) {
        v.chunk = ChunkFor(clip, pitch);
        if (v.chunk) {
            // Raised before the new sound starts, so a late report about the channel's previous
            // sound no longer matches.
            g_finish.generation[channel].fetch_add(1);
            v.generation = g_finish.generation[channel].load();
            v.channel = channel;
            // Set before playing, or the sound would begin at the volume the channel's last user
            // left.
            ApplyVolume(v);
            if (Mix_PlayChannel(channel, v.chunk->chunk, v.loop ? -1 : 0) < 0) {
                Log::Error("Audio: clip '{}' did not start: {}", clip->name(), Mix_GetError());
                v.channel = -1;  // falls back to the clock, like the silent mode
            } else {
                channelVoice_[channel] = v.id;
            }
        }
    }
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

VoiceId AudioSystem::Play(const AudioClipPtr& clip, const VoiceParams& params) {
    if (!clip || clip->sampleCount() == 0) return 0;
    // Comes before FreeChannel so that channels whose sounds have ended count as free.
    Collect();
    return Start(clip, params, device_ ? FreeChannel() : -1);
}

void AudioSystem::Stop(VoiceId voice) {
    if (Voice* v = Find(voice)) {
        HaltVoice(*v);
        v->id = 0;
        if (voice == musicVoice_) {
            musicVoice_ = 0;
            musicPaused_ = false;
        }
        std::erase_if(voices_, [](const Voice& x) { return x.id == 0; });
    }
}

void AudioSystem::StopOwner(uint64_t owner) {
    for (Voice& v : voices_)
        if (v.owner == owner) {
            HaltVoice(v);
            v.id = 0;
        }
    // Erased after the loop, since erasing inside it would invalidate the iteration.
    std::erase_if(voices_, [](const Voice& x) { return x.id == 0; });
}

void AudioSystem::SetPaused(VoiceId voice, bool paused) {
    Collect();
    Voice* v = Find(voice);
    if (!v || (v->pausedAt >= 0) == paused) return;
    const double now = Now();
    if (paused) {
        v->pausedAt = now;
        if (v->channel >= 0) Mix_Pause(v->channel);
    } else {
        // Moves the start by the length of the pause: started at 10, paused at 12 and resumed at
        // 15, the voice counts as started at 13 and has still used 2 seconds.
        v->started += now - v->pausedAt;
        v->pausedAt = -1;
        if (v->channel >= 0) Mix_Resume(v->channel);
    }
}

void AudioSystem::SetOwnerPaused(uint64_t owner, bool paused) {
    // The ids are copied first because SetPaused runs Collect, which may erase from voices_ during
    // the loop.
    std::vector<VoiceId> ids;
    for (const Voice& v : voices_)
        if (v.owner == owner) ids.push_back(v.id);
    for (VoiceId id : ids) SetPaused(id, paused);
}

void AudioSystem::SetOwnerGain(uint64_t owner, float gain) {
    for (Voice& v : voices_)
        if (v.owner == owner) {
            v.gain = gain;
            ApplyVolume(v);
        }
}

bool AudioSystem::IsPlaying(VoiceId voice) {
    Collect();
    const Voice* v = Find(voice);
    return v && v->pausedAt < 0;
}

int AudioSystem::PlayingCount(uint64_t owner) {
    Collect();
    return static_cast<int>(std::count_if(
        voices_.begin(), voices_.end(), [&](const Voice& v) { return v.owner == owner && v.pausedAt < 0; }));
}

std::vector<VoiceId> AudioSystem::VoicesOf(uint64_t owner) {
    Collect();
    std::vector<VoiceId> out;
    for (const Voice& v : voices_)
        if (v.owner == owner) out.push_back(v.id);
    return out;
}

int AudioSystem::PlayingCount() {
    Collect();
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.pausedAt < 0; }));
}

void AudioSystem::PlayMusic(const AudioClipPtr& clip, bool loop) {
    // Frees channel 0 before it is used again; it also means that a null or empty clip just stops
    // the music.
    StopMusic();
    musicClip_ = clip;
    if (!clip || clip->sampleCount() == 0) return;
    Collect();
    VoiceParams p;
    p.owner = kMusicOwner;
    p.loop = loop;
    musicVoice_ = Start(clip, p, device_ ? 0 : -1);
}

void AudioSystem::StopMusic() {
    if (musicVoice_) Stop(musicVoice_);
    musicVoice_ = 0;
    musicPaused_ = false;
}

void AudioSystem::PauseMusic() {
    // Music that has ended or is already paused is left alone, so musicPaused_ is set only for a
    // pause that ResumeMusic can undo.
    if (!isMusicPlaying()) return;
    SetPaused(musicVoice_, true);
    musicPaused_ = true;
}

void AudioSystem::ResumeMusic() {
    if (!musicPaused_) return;
    SetPaused(musicVoice_, false);
    musicPaused_ = false;
}

bool AudioSystem::isMusicPlaying() {
    return musicVoice_ && IsPlaying(musicVoice_);
}

void AudioSystem::SetMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (Voice* v = Find(musicVoice_)) ApplyVolume(*v);
}

void AudioSystem::SetMusicMuted(bool muted) {
    musicMuted_ = muted;
    if (Voice* v = Find(musicVoice_)) ApplyVolume(*v);
}

void AudioSystem::SetMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    // Voices without a channel are skipped inside ApplyVolume; their volume is worked out when
    // asked for.
    for (const Voice& v : voices_) ApplyVolume(v);
}

void AudioSystem::SetMuted(bool muted) {
    // The stored volumes stay untouched, so unmuting brings back the earlier levels.
    muted_ = muted;
    for (const Voice& v : voices_) ApplyVolume(v);
}

}  // namespace engine
