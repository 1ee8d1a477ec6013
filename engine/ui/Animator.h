#pragma once
// Named animation states and triggers for UI objects, as screens use them ("play NewScore",
// "set trigger Reward"). A state plays a clip: keyframed tracks on the anchored position
// (absolute or as an offset from where the object rests), the scale, the colour of a graphic or
// the alpha of a CanvasGroup, on this object or a child found by path. A clip that does not loop
// ends in its `next` state, or holds its last frame. Triggers stay set until a transition from
// the current state (or from any state) uses them.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace engine::ui {

struct Keyframe {
    float time = 0;
    Vector4 value;
};

struct AnimationTrack {
    enum class Property { Position, Scale, Color, Alpha };
    std::string path;  // child path from the animator's object; empty for the object itself
    Property property = Property::Scale;
    bool relative = false;  // Position only: keyframes are offsets from the rest position
    bool smooth = true;     // ease in and out between keyframes, else linear
    std::vector<Keyframe> keys;
    Vector4 Sample(float t) const;
};

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds; 0 takes the last keyframe's time
    bool loop = false;
    std::vector<AnimationTrack> tracks;

    float duration() const;
    static AnimationClip ScalePulse(std::string name, float peak = 1.15f, float seconds = 0.4f,
                                    bool loop = false);
    static AnimationClip Fade(std::string name, float from, float to, float seconds = 0.3f);
    static AnimationClip Slide(std::string name, Vector2 fromOffset, Vector2 toOffset, float seconds = 0.3f);
    static AnimationClip Hold(std::string name);  // an idle state that changes nothing
};

class Animator : public ComponentT<Animator> {
  public:
    bool useUnscaledTime = true;                // UI keeps moving while the game is paused
    Event<const std::string&> onStateFinished;  // a non-looping state reached its end

    void AddState(AnimationClip clip, std::string next = {});
    // `from` empty: from any state.
    void AddTransition(std::string trigger, std::string to, std::string from = {});
    void SetDefaultState(std::string name) { defaultState_ = std::move(name); }

    // Starts a state from its beginning; false (logged) for an unknown name.
    bool Play(const std::string& state);
    void SetTrigger(const std::string& trigger);
    void ResetTrigger(const std::string& trigger);
    bool IsTriggerSet(const std::string& trigger) const;

    const std::string& currentState() const { return current_; }
    float stateTime() const { return time_; }
    bool IsInState(const std::string& s) const { return current_ == s; }
    // Advances by dt seconds (Update does this with the frame time).
    void Advance(float dt);

  protected:
    void Start() override;
    void Update() override;

  private:
    struct State {
        AnimationClip clip;
        std::string next;
    };
    struct Transition {
        std::string trigger, to, from;
    };
    struct Rest {
        std::string path;
        Vector2 position;
    };
    const State* Find(const std::string& name) const;
    void Apply(const State& s, float t);
    void CheckTriggers();

    std::vector<State> states_;
    std::vector<Transition> transitions_;
    std::vector<std::string> triggers_;
    std::vector<Rest> rests_;
    std::string defaultState_, current_;
    float time_ = 0;
    bool finished_ = false;
};

}  // namespace engine::ui
