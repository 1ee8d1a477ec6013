/*
 * Plays keyframed clips on UI objects as a small state machine. Each Advance first lets a pending
 * trigger switch the state, then moves the clock and writes the sampled values to the target
 * components. The current state is held by name and looked up when needed, so growing the state
 * list does not disturb it. Play is the single way into a state and shows its first frame at once.
 */
#include "engine/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// Expects keys in ascending time. Before the first and after the last key the end values hold.
// When two inner keys share a time the value jumps: at exactly that time the first one counts,
// just after it the second.
Vector4 AnimationTrack::Sample(float t) const {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t > keys[i].time) continue;
        const Keyframe& a = keys[i - 1];
        const Keyframe& b = keys[i];
        float f = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1;
        // Smoothstep: a quarter of the way, f = 0.25 becomes 0.0625 * 2.5 = 0.15625, while 0, 0.5
        // and 1 stay as they are.
        if (smooth) f = f * f * (3 - 2 * f);
        return {a.value.x + (b.value.x - a.value.x) * f, a.value.y + (b.value.y - a.value.y) * f,
                a.value.z + (b.value.z - a.value.z) * f, a.value.w + (b.value.w - a.value.w) * f};
    }
    return keys.back().value;
}

// A set length wins even over longer tracks, which are then cut short. Otherwise the track that
// ends last decides: ends at 0.3 and 0.5 give 0.5. Without keys it is 0.
float AnimationClip::duration() const {
    if (length > 0) return length;
    float d = 0;
    for (const auto& t : tracks)
        if (!t.keys.empty()) d = std::max(d, t.keys.back().time);
    return d;
}

AnimationClip AnimationClip::ScalePulse(std::string name, float peak, float seconds, bool loop) {
    // Aggregate initialization follows the member order name, length, loop, tracks, so reordering
    // AnimationClip would break these factories.
    AnimationClip c{std::move(name), seconds, loop, {}};
    AnimationTrack t;
    t.property = AnimationTrack::Property::Scale;
    // With the defaults the scale is 1 at 0 s, 1.15 at 0.2 s and 1 again at 0.4 s; equal ends let
    // the pulse loop without a jump.
    t.keys = {{0, {1, 1, 1, 0}}, {seconds / 2, {peak, peak, 1, 0}}, {seconds, {1, 1, 1, 0}}};
    c.tracks.push_back(std::move(t));
    return c;
}

AnimationClip AnimationClip::Fade(std::string name, float from, float to, float seconds) {
    AnimationClip c{std::move(name), seconds, false, {}};
    AnimationTrack t;
    t.property = AnimationTrack::Property::Alpha;
    t.keys = {{0, {from, 0, 0, 0}}, {seconds, {to, 0, 0, 0}}};
    c.tracks.push_back(std::move(t));
    return c;
}

AnimationClip AnimationClip::Slide(std::string name, Vector2 from, Vector2 to, float seconds) {
    AnimationClip c{std::move(name), seconds, false, {}};
    AnimationTrack t;
    t.property = AnimationTrack::Property::Position;
    t.relative = true;
    t.keys = {{0, {from.x, from.y, 0, 0}}, {seconds, {to.x, to.y, 0, 0}}};
    c.tracks.push_back(std::move(t));
    return c;
}

// Being a loop, it never finishes: no event is raised and a `next` state is not followed, so it is
// left by a trigger or by Play.
AnimationClip AnimationClip::Hold(std::string name) {
    return AnimationClip{std::move(name), 0, true, {}};
}

// The first state added becomes the default unless one was set before. Names should be unique, as
// Find returns the first match.
void Animator::AddState(AnimationClip clip, std::string next) {
    if (defaultState_.empty()) defaultState_ = clip.name;
    states_.push_back({std::move(clip), std::move(next)});
}

void Animator::AddTransition(std::string trigger, std::string to, std::string from) {
    transitions_.push_back({std::move(trigger), std::move(to), std::move(from)});
}

const Animator::State* Animator::Find(const std::string& name) const {
    for (const auto& s : states_)
        if (s.clip.name == name) return &s;
    return nullptr;
}

// Playing the current state restarts it. An unknown name leaves the running state untouched.
bool Animator::Play(const std::string& name) {
    const State* s = Find(name);
    if (!s) {
        Log::Warning("ui: animator on '{}' has no state '{}'", gameObject().name, name);
        return false;
    }
    current_ = name;
    time_ = 0;
    finished_ = false;
    Apply(*s, 0);
    return true;
}

// A trigger is stored once however often it is set, and a matching transition starts within this
// call.
void Animator::SetTrigger(const std::string& trigger) {
    if (!IsTriggerSet(trigger)) triggers_.push_back(trigger);
    CheckTriggers();
}

void Animator::ResetTrigger(const std::string& trigger) {
    triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), trigger), triggers_.end());
}

bool Animator::IsTriggerSet(const std::string& trigger) const {
    return std::find(triggers_.begin(), triggers_.end(), trigger) != triggers_.end();
}

// Transitions are tried in the order they were added and at most one is taken per call; other
// triggers wait for the next check.
void Animator::CheckTriggers() {
    for (const auto& t : transitions_) {
        if (!IsTriggerSet(t.trigger)) continue;
        if (!t.from.empty() && t.from != current_) continue;
        // Spent before the new state starts; left set, it could fire again on a later check.
        ResetTrigger(t.trigger);
        Play(t.to);
        return;
    }
}

void Animator::Start() {
    // A state played before Start is kept.
    if (current_.empty() && !defaultState_.empty()) Play(defaultState_);
}

void Animator::Update() {
    Advance(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void Animator::Advance(float dt) {
    CheckTriggers();
    const State* s = Find(current_);
    if (!s) return;
    const float d = s->clip.duration();
    time_ += dt;
    if (s->clip.loop) {
        // time_ keeps counting across rounds: 1.0 s into a 0.4 s loop samples at 0.2. A zero
        // duration must not reach fmod, which would give NaN.
        Apply(*s, d > 0 ? std::fmod(time_, d) : 0);
        return;
    }
    Apply(*s, std::min(time_, d));
    // finished_ lets the event fire once, while the last frame is still applied on each later
    // call.
    if (time_ >= d && !finished_) {
        finished_ = true;
        // Copied because a handler may add states, which can move the list and leave s dangling.
        // The `next` state starts only if the handler did not switch to another one, and it starts
        // at 0: any overshoot is dropped.
        const std::string done = current_, next = s->next;
        onStateFinished.Raise(done);
        if (!next.empty() && current_ == done) Play(next);
    }
}

void Animator::Apply(const State& s, float t) {
    Transform& self = transform();
    for (const auto& track : s.clip.tracks) {
        Transform* target = track.path.empty() ? &self : self.Find(track.path);
        if (!target) continue;
        GameObject& go = target->gameObject();
        const Vector4 v = track.Sample(t);
        switch (track.property) {
            case AnimationTrack::Property::Position: {
                auto* rt = go.GetComponent<RectTransform>();
                if (!rt) break;
                if (track.relative) {
                    // The rest position is recorded once per path, at the first relative frame,
                    // and shared by all clips. Offsets from the current position would add up
                    // frame by frame; with a rest of (10, 20), an offset of (0, -200) gives (10,
                    // -180) each time.
                    auto it = std::find_if(rests_.begin(), rests_.end(),
                                           [&](const Rest& r) { return r.path == track.path; });
                    if (it == rests_.end())
                        it = rests_.insert(rests_.end(), Rest{track.path, rt->anchoredPosition});
                    rt->anchoredPosition = it->position + Vector2{v.x, v.y};
                } else {
                    rt->anchoredPosition = {v.x, v.y};
                }
                break;
            }
            case AnimationTrack::Property::Scale:
                target->SetLocalScale({v.x, v.y, 1});
                break;
            case AnimationTrack::Property::Color:
                if (auto* g = go.GetComponent<Graphic>()) g->color = Color{v.x, v.y, v.z, v.w};
                break;
            case AnimationTrack::Property::Alpha: {
                auto* cg = go.GetComponent<CanvasGroup>();
                // Unlike position and colour, which skip an object without the component, alpha
                // adds the group it needs.
                if (!cg) cg = &go.AddComponent<CanvasGroup>();
                cg->alpha = Mathf::Clamp01(v.x);
                break;
            }
        }
    }
}

}  // namespace engine::ui
