#pragma once
// The scene's directional light (the first enabled one lights every lit material; it shines along
// its transform's forward), and the scene-wide ambient light and fog.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class LightType { Directional };

class Light : public ComponentT<Light> {
  public:
    bool IsLookOnly() const override { return true; }
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;

    // The first enabled directional light, or null.
    static Light* main();

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Per thread, like the runtime whose scenes set them.
struct RenderSettings {
    static inline thread_local Color ambientLight = Color(0.35f, 0.37f, 0.42f, 1);
    static inline thread_local bool fog = false;
    static inline thread_local Color fogColor = Color(0.55f, 0.62f, 0.70f, 1);
    static inline thread_local float fogStartDistance = 20.0f;
    static inline thread_local float fogEndDistance = 80.0f;
    static void Reset() {
        ambientLight = Color(0.35f, 0.37f, 0.42f, 1);
        fog = false;
        fogColor = Color(0.55f, 0.62f, 0.70f, 1);
        fogStartDistance = 20.0f;
        fogEndDistance = 80.0f;
    }
};

}  // namespace engine
