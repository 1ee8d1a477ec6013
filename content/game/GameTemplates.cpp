/*
 * Builds the templates that game scenes copy, such as cars, pursuers, obstacles, coins, blasts and
 * ground, from simple meshes, generated textures and fixed tables of sizes and colours.
 * Templates() is the way in: it hands the current tuning to Build() and keeps the result for the
 * thread until the tuning changes. Build() joins Cars() and Looks() by index and runs the pairs
 * through BuildModel(), which BuildPursuer() also uses for its own looks. It also records car
 * paints and ground colours side by side with the models and materials, and GroundMaterialsFor()
 * later reads them to pick grounds that contrast with a car.
 */
#include "content/game/GameTemplates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/game/GameTuning.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundPresets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/Texture.h"
#include "game/run/AutoDestroy.h"
#include "game/run/EnemyController.h"
#include "game/run/Obstacle.h"
#include "game/run/PlayerController.h"
#include "game/shell/Character.h"

namespace content::game {

using namespace engine;

namespace {

std::shared_ptr<Material> Lit(uint32_t rgb, float emission = 0) {
    auto m = Material::Create(ShaderKind::Lit, Color::Hex(rgb));
    // The glow is the paint colour scaled, so a part shines in its own hue: glass made with 0.15
    // gives off 15% of its colour. At zero the material keeps its default emission.
    if (emission > 0) m->emission = Color::Hex(rgb) * emission;
    return m;
}

// Adds a renderer and no collider, so what can be hit is decided by the colliders put on the
// template roots, not by these parts. Position, scale and angles (degrees) are relative to the
// parent.
GameObject& Part(Transform& parent, const char* name, const std::shared_ptr<Mesh>& mesh,
                 const std::shared_ptr<Material>& mat, Vector3 pos, Vector3 scale = Vector3::one(),
                 Vector3 euler = {}) {
    GameObject& go = GameObject::Create(name, parent);
    go.SetLookOnly(true);
    go.AddComponent<MeshRenderer>(mesh, mat);
    go.transform().SetLocalPosition(pos);
    go.transform().SetLocalScale(scale);
    go.transform().SetLocalEulerAngles(euler);
    return go;
}

// How a car looks: body box, cabin box and extras, in metres; wheels at the corners.
struct Look {
    Vector3 body;    // size
    float bodyLift;  // height of the body's centre above the ground
    Vector3 cabin;   // size (0: none)
    float cabinZ;    // offset of the cabin along the car
    uint32_t paint, trim, glass;
    float wheelRadius;
    float wheelWidth;
    float track;  // half the distance between left and right wheels
    float axle;   // half the distance between front and rear wheels
    int extra;    // 0 none, 1 spoiler, 2 roof light bar, 3 bull bar, 4 fins, 5 tall roll cage
};

// Keeps a shadow on the ground under its parent (a falling obstacle), smaller and lighter the
// higher the parent is.
class GroundShadow : public ComponentT<GroundShadow> {
  public:
    // World height at which the shadow is held, whatever the height of the parent.
    float groundY = 0;
    bool IsLookOnly() const override { return true; }

  protected:
    // Remembers the size set by AddBlobShadow. LateUpdate scales from this stored value, because
    // scaling from the current one would shrink the shadow further on every frame.
    void Start() override { scale_ = transform().localScale(); }
    void LateUpdate() override {
        Transform* parent = transform().parent();
        if (!parent) return;
        const Vector3 p = parent->position();
        const float height = std::max(0.0f, p.y - groundY);
        // Size factor: it falls by 1/40 per unit of height and stops at 0.35. A parent 10 units up
        // gives 0.75, and from 26 units upwards it stays at 0.35, so a high obstacle still shows
        // where it will land.
        const float k = std::clamp(1.0f - height / 40.0f, 0.35f, 1.0f);
        transform().SetPosition({p.x, groundY, p.z});
        // Set in world space on every frame, so the shadow lies flat even when the parent is
        // turned or tumbling.
        transform().SetRotation(Quaternion::Euler(90, 0, 0));
        const Vector3 ps = parent->lossyScale();
        // Dividing by the parent's world scale keeps the shadow's size independent of it. The quad
        // lies turned 90 degrees about x, so its local y runs along the parent's z, which is why y
        // is divided by ps.z. The 1e-3 floor prevents a division by zero when the parent is scaled
        // to nothing.
        transform().SetLocalScale({scale_.x * k / std::max(ps.x, 1e-3f), scale_.y * k / std::max(ps.z, 1e-3f), 1});
    }

  private:
    Vector3 scale_{1, 1, 1};
};

// A soft round shadow: a flat quad with a radial falloff, drawn before the cars and obstacles.
const std::shared_ptr<Material>& ShadowMaterial() {
    // Made on first use and then shared by every blob shadow, so changing this material at run
    // time changes them all.
    static const auto m = [] {
        constexpr int n = 64;
        std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Distance of the texel's centre from the middle of the texture, scaled so that 1
                // is reached at the middle of each side. The corners lie beyond 1 and come out
                // fully transparent.
                const float d = std::hypot((x + 0.5f) / n * 2 - 1, (y + 0.5f) / n * 2 - 1);
                // Solid out to d = 0.4, then fading to nothing at d = 1. The next line smooths
                // that ramp: at d = 0.7, a is 0.5 and the alpha comes to about 127. Only the alpha
                // byte is written, so the colour bytes stay zero, which is black.
                const float a = std::clamp((1 - d) / 0.6f, 0.0f, 1.0f);
                px[(static_cast<size_t>(y) * n + x) * 4 + 3] = static_cast<uint8_t>(a * a * (3 - 2 * a) * 255);
            }
        auto tex = std::make_shared<render::Texture>(n, n, std::move(px));
        tex->name = "blob-shadow";
        auto mat = Material::Create(ShaderKind::Unlit, Color(0, 0, 0, 0.75f));
        mat->name = "BlobShadow";
        mat->mainTexture = tex;
        mat->blend = BlendMode::Alpha;
        mat->doubleSided = true;
        mat->renderQueue = -10;
        return mat;
    }();
    return m;
}

// Lays a shadow flat under `parent` at `local` (the ground under it), `size` across x and z.
GameObject& AddBlobShadow(Transform& parent, Vector2 size, Vector3 local) {
    GameObject& go = GameObject::Create("BlobShadow", parent);
    go.SetLookOnly(true);
    go.transform().SetLocalPosition(local);
    go.transform().SetLocalRotation(Quaternion::Euler(90, 0, 0));
    // The quad stands in its own xy plane before the turn, so the z extent of the shadow goes into
    // the y scale.
    go.transform().SetLocalScale({size.x, size.y, 1});
    go.AddComponent<MeshRenderer>(Mesh::Shared(PrimitiveType::Quad), ShadowMaterial());
    return go;
}

// A car model: root (the Character) → "Chassis" (parts and the four wheels). The model's local
// position puts its wheels on the ground under a body that floats at kCarHeight.
std::shared_ptr<Template> BuildModel(const CarSpec& spec, const Look& l, bool character = true) {
    // The root carries the Character data and the vertical offset, while everything visible hangs
    // under "Chassis". Heights below are measured from the ground, because the root is already
    // lowered by kCarHeight.
    auto t = Template::Create(spec.name);
    GameObject& root = t->root();
    root.transform().SetLocalPosition({0, -kCarHeight, 0});
    if (character) {
        auto& ch = root.AddComponent<::game::Character>();
        ch.characterName = spec.name;
        ch.price = spec.price;
        ch.isFree = spec.isFree;
    }
    GameObject& chassis = root.AddChild("Chassis");
    chassis.SetLookOnly(true);  // the body parts and wheels
    Transform& c = chassis.transform();
    auto paint = Lit(l.paint), trim = Lit(l.trim), glass = Lit(l.glass, 0.15f);
    Part(c, "Body", Mesh::CreateRoundedBox(l.body, 0.22f, 3), paint, {0, l.bodyLift, 0});
    // Raised 0.04 above the ground so that the two surfaces do not flicker through each other. It
    // is wider than the body to show around it: a 2 by 4 body gets a shadow of 3.8 by 5.8.
    AddBlobShadow(c, {l.body.x * 1.9f, l.body.z * 1.45f}, {0, 0.04f, 0});
    // A cabin of zero height means the body is one plain box. Otherwise the cabin is sunk 0.05
    // into the body to leave no gap: for the first look its centre is at 0.75 + 0.3 + 0.275 - 0.05
    // = 1.275.
    if (l.cabin.y > 0)
        Part(c, "Cabin", Mesh::CreateRoundedBox(l.cabin, 0.2f, 3), glass,
             {0, l.bodyLift + l.body.y / 2 + l.cabin.y / 2 - 0.05f, l.cabinZ});
    // Height of the body's upper face, from which most extras are measured. Those above the roof
    // add the cabin's height too: the first pursuer's light bar sits at 1.15 + 0.55 + 0.1 = 1.8.
    const float top = l.bodyLift + l.body.y / 2;
    switch (l.extra) {
        case 1:
            Part(c, "Spoiler", Mesh::Shared(PrimitiveType::Box), trim,
                 {0, top + 0.45f, -l.body.z / 2 + 0.25f}, {l.body.x * 1.05f, 0.12f, 0.5f});
            // The struts reach from the body's top to 0.4 above it, just into the wing, whose
            // underside is at 0.39. Changing either height alone can leave the wing floating.
            for (float x : {-0.6f, 0.6f})
                Part(c, "Strut", Mesh::Shared(PrimitiveType::Box), trim,
                     {x * l.body.x / 2, top + 0.2f, -l.body.z / 2 + 0.3f}, {0.1f, 0.4f, 0.12f});
            break;
        case 2:
            Part(c, "LightRed", Mesh::Shared(PrimitiveType::Box), Lit(0xff2a2a, 0.9f),
                 {-0.3f, top + l.cabin.y + 0.1f, l.cabinZ}, {0.55f, 0.18f, 0.3f});
            Part(c, "LightBlue", Mesh::Shared(PrimitiveType::Box), Lit(0x2a6bff, 0.9f),
                 {0.3f, top + l.cabin.y + 0.1f, l.cabinZ}, {0.55f, 0.18f, 0.3f});
            break;
        case 3:
            Part(c, "BullBar", Mesh::Shared(PrimitiveType::Box), trim, {0, l.bodyLift, l.body.z / 2 + 0.2f},
                 {l.body.x * 0.9f, l.body.y * 0.8f, 0.25f});
            break;
        case 4:
            for (float x : {-1.0f, 1.0f})
                Part(c, "Fin", Mesh::Shared(PrimitiveType::Box), trim,
                     {x * l.body.x / 2, top + 0.25f, -l.body.z / 2 + 0.4f}, {0.12f, 0.6f, 0.9f});
            break;
        case 5:
            Part(c, "Cage", Mesh::CreateRoundedBox({l.body.x * 0.9f, 0.12f, l.body.z * 0.5f}, 0.05f, 2), trim,
                 {0, top + l.cabin.y + 0.35f, l.cabinZ});
            break;
        default:
            break;
    }
    // Head and tail lights.
    for (float x : {-1.0f, 1.0f}) {
        // Forward is +z. The lamps are 0.06 deep and centred 0.01 outside the body's face, so they
        // stand out by 0.04 instead of sharing a plane with it.
        Part(c, "Head", Mesh::Shared(PrimitiveType::Box), Lit(0xfff6c8, 1.0f),
             {x * (l.body.x / 2 - 0.3f), l.bodyLift + 0.05f, l.body.z / 2 + 0.01f}, {0.35f, 0.16f, 0.06f});
        Part(c, "Tail", Mesh::Shared(PrimitiveType::Box), Lit(0xd0101a, 0.8f),
             {x * (l.body.x / 2 - 0.3f), l.bodyLift + 0.05f, -l.body.z / 2 - 0.01f}, {0.35f, 0.14f, 0.06f});
    }
    static const auto tyreMat = Lit(0x17191d);
    // One mesh serves the car's four wheels. It is built per model because radius and width differ
    // between looks.
    const auto tyre = Mesh::CreateCylinder(l.wheelRadius, l.wheelWidth, 18);
    const char* names[4] = {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"};
    int k = 0;
    // The loops must run front before rear and left before right, since names[k++] hands out the
    // wheel names in that order.
    for (float z : {l.axle, -l.axle})
        for (float x : {-l.track, l.track}) {
            GameObject& w = GameObject::Create(names[k++], c);
            // With its centre one radius up, the tyre just touches the ground at height 0 of the
            // model.
            w.transform().SetLocalPosition({x, l.wheelRadius, z});
            // The cylinder's axis is upright, so the tyre is laid over by 90 degrees about z to
            // point it across the car. The turn is on this child, which leaves the wheel object
            // itself without any rotation.
            GameObject& tyreGo =
                Part(w.transform(), "Tyre", tyre, tyreMat, {0, 0, 0}, Vector3::one(), {0, 0, 90});
            (void)tyreGo;
        }
    return t;
}

// Entry i is the look of Cars()[i]. Build() indexes this table without a check, so a new car needs
// its look added here at the same position.
const std::vector<Look>& Looks() {
    static const std::vector<Look> looks = {
        // body, lift, cabin, cabinZ, paint, trim, glass, wheel r, w, track, axle, extra
        {{2.0f, 0.6f, 4.0f},
         0.75f,
         {1.5f, 0.55f, 1.6f},
         -0.3f,
         0xff5a36,
         0x222222,
         0x1c2a38,
         0.42f,
         0.35f,
         0.95f,
         1.3f,
         1},
        {{2.0f, 0.8f, 4.2f},
         0.8f,
         {1.7f, 0.6f, 2.0f},
         0.0f,
         0xffc814,
         0x111111,
         0x23303c,
         0.42f,
         0.35f,
         0.95f,
         1.4f,
         0},
        {{2.2f, 0.9f, 4.6f},
         0.9f,
         {1.9f, 0.75f, 1.5f},
         0.7f,
         0x2f8f4e,
         0x5a3d22,
         0x1e2b33,
         0.5f,
         0.4f,
         1.05f,
         1.55f,
         3},
        {{2.3f, 0.55f, 4.4f},
         0.7f,
         {1.6f, 0.5f, 1.7f},
         -0.5f,
         0x7b2cbf,
         0xf4d35e,
         0x16202a,
         0.45f,
         0.45f,
         1.1f,
         1.45f,
         4},
        {{2.2f, 1.6f, 4.6f}, 1.25f, {0, 0, 0}, 0, 0xe8eef2, 0x3a86ff, 0x1b2632, 0.45f, 0.38f, 1.0f, 1.5f, 0},
        {{1.6f, 0.4f, 4.6f},
         0.5f,
         {0.8f, 0.35f, 0.9f},
         -0.6f,
         0xd62828,
         0xf1f1f1,
         0x111111,
         0.48f,
         0.5f,
         1.1f,
         1.6f,
         1},
        {{2.4f, 0.9f, 3.8f},
         1.6f,
         {1.8f, 0.7f, 1.6f},
         -0.2f,
         0x1d3557,
         0xe63946,
         0x202d3a,
         0.9f,
         0.7f,
         1.35f,
         1.35f,
         5},
        {{2.1f, 0.5f, 4.0f},
         1.0f,
         {1.4f, 0.6f, 1.4f},
         0.0f,
         0x00b4d8,
         0xcaf0f8,
         0x0d1b2a,
         0.3f,
         0.6f,
         1.0f,
         1.3f,
         4},
    };
    return looks;
}

std::shared_ptr<Template> BuildPursuerModel(const char* name, const Look& l) {
    // The price and the free flag are fillers: with character set to false, BuildModel never reads
    // them.
    CarSpec spec{name, 0, true};
    auto t = BuildModel(spec, l, false);  // pursuer models are not cars of the collection
    t->root().name = ::game::CarController::CAR_MODEL_NAME;
    return t;
}

void AddTrail(Transform& parent, const char* name, Vector3 local) {
    static const auto marks = [] {
        auto m = Material::Create(ShaderKind::Unlit, Color::Hex(0x121418));
        m->blend = BlendMode::Alpha;
        m->doubleSided = true;
        // Below the -10 of the blob shadows, so the tyre marks sort ahead of them.
        m->renderQueue = -20;
        return m;
    }();
    GameObject& go = GameObject::Create(name, parent);
    go.SetLookOnly(true);
    go.transform().SetLocalPosition(local);
    auto& trail = go.AddComponent<TrailRenderer>();
    trail.alignment = TrailAlignment::Flat;
    trail.time = 2.5f;
    trail.startWidth = trail.endWidth = 0.35f;
    trail.startColor = Color(1, 1, 1, 0.75f);
    // The same white as the start but with zero alpha, so a mark fades out along its length
    // instead of ending in a hard edge.
    trail.endColor = Color(1, 1, 1, 0);
    trail.minVertexDistance = 0.3f;
    trail.material = marks;
    // Trails start switched off, so a freshly copied car leaves no marks until emitting is turned
    // on.
    trail.emitting = false;
}

void AddCarBody(GameObject& root, float mass) {
    auto& rb = root.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetMass(mass);
    // Tipping and rolling are locked and turning about y stays free, so a car can steer but never
    // falls over. With gravity off as well, nothing in the physics setup pulls it away from its
    // driving height.
    rb.SetConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
    auto& box = root.AddComponent<BoxCollider>();
    box.SetSize({2.0f, 3.0f, 4.2f});
    // With a height of 3 and this offset, the box spans from 2 below the root to 1 above it, so it
    // reaches down from the floating body towards the ground.
    box.SetCenter({0, -0.5f, 0});
    // As a trigger the box reports overlaps without pushing the other body away, so the response
    // to a crash is up to the scripts.
    box.SetIsTrigger(true);
}

// Unlike a pursuer, the player's body is built without a car model, because the models are
// separate templates in GameTemplates::characters.
std::shared_ptr<Template> BuildPlayerBody(const GameTuning& tuning,
                                          const std::shared_ptr<Template>& grenade) {
    auto t = Template::Create("PlayerCar");
    GameObject& root = t->root();
    root.SetTag("Player");
    AddCarBody(root, 10);
    auto& pc = root.AddComponent<::game::PlayerController>();
    pc.detonateCount = tuning.detonateCount;
    pc.behaviourDuration = tuning.playerBehaviourDuration;
    pc.grenadeToSpawn = grenade;
    // The root floats at kCarHeight, so this offset puts the marks 0.03 above the ground, just
    // under the shadow at 0.04.
    AddTrail(root.transform(), "LeftTrail", {-0.95f, -kCarHeight + 0.03f, -1.3f});
    AddTrail(root.transform(), "RightTrail", {0.95f, -kCarHeight + 0.03f, -1.3f});
    // The result of Find is used unchecked, so these names must match the ones given to AddTrail
    // above, and the trails must be added first.
    pc.leftTrail = root.transform().Find("LeftTrail")->gameObject();
    pc.rightTrail = root.transform().Find("RightTrail")->gameObject();
    auto& engineSound = root.AddComponent<AudioSource>();
    engineSound.clip = sounds::EngineLoop();
    engineSound.loop = true;
    engineSound.SetVolume(0.3f);
    // The wide trigger sits on a child of its own, together with its manager and apart from the
    // car's box on the root. Its radius of 7 reaches far past the box's half length of 2.1, so it
    // can register things that pass without touching.
    GameObject& near = root.AddChild("NearMiss");
    auto& sphere = near.AddComponent<SphereCollider>();
    sphere.SetRadius(7.0f);
    sphere.SetIsTrigger(true);
    near.AddComponent<::game::NearmissManager>();
    return t;
}

struct PursuerTuning {
    const char* name;
    // Index into the table of looks inside BuildPursuer, which has three entries and is read
    // unchecked: 0 to 2.
    int look;
    float moveSpeed, turnSpeed, speedIncrease, rotateIncrease, maxMove, maxTurn, offsetToSide;
};

std::shared_ptr<Template> BuildPursuer(const PursuerTuning& p, const GameTuning& tuning) {
    auto t = Template::Create(p.name);
    GameObject& root = t->root();
    root.SetTag("Enemy");
    // Lifts the root to driving height. The model hangs lower by the same kCarHeight, so its
    // wheels end up at y = 0.
    root.transform().SetLocalPosition({0, kCarHeight, 0});
    AddCarBody(root, 20);
    auto& e = root.AddComponent<::game::EnemyController>();
    e.targetTag = "Player";
    e.moveSpeed = p.moveSpeed;
    e.turnSpeed = p.turnSpeed;
    e.speedIncreaseFactor = p.speedIncrease;
    e.rotateIncreaseFactor = p.rotateIncrease;
    e.maxMoveSpeed = p.maxMove;
    e.maxTurnSpeed = p.maxTurn;
    e.offsetToCarSide = p.offsetToSide;
    e.behaviourDuration = tuning.pursuerBehaviourDuration;
    // Present but switched off, so the pursuer is not on a removal timer from the moment it
    // appears.
    root.AddComponent<::game::AutoDestroy>().SetEnabled(false);
    static const Look looks[3] = {
        {{2.0f, 0.7f, 4.2f},
         0.8f,
         {1.6f, 0.55f, 1.8f},
         -0.1f,
         0x101418,
         0xf2f2f2,
         0x24303c,
         0.42f,
         0.35f,
         0.95f,
         1.4f,
         2},
        {{2.4f, 1.2f, 4.6f},
         1.1f,
         {2.0f, 0.7f, 1.4f},
         1.0f,
         0x3d3d3d,
         0xff7b00,
         0x1b2632,
         0.55f,
         0.45f,
         1.1f,
         1.6f,
         3},
        {{1.8f, 0.5f, 3.9f},
         0.65f,
         {1.2f, 0.45f, 1.2f},
         -0.4f,
         0xffe600,
         0x111111,
         0x111111,
         0.4f,
         0.4f,
         0.9f,
         1.3f,
         1},
    };
    auto model = BuildPursuerModel("Car", looks[p.look]);
    // The model template is local to this function, so the pursuer gets its own copy as a child.
    // The name is set again on that copy, so it does not depend on what Instantiate calls it.
    Instantiate(model->root(), &root.transform()).name = ::game::CarController::CAR_MODEL_NAME;
    AddTrail(root.transform(), "LeftTrail", {-0.95f, -kCarHeight + 0.03f, -1.3f});
    AddTrail(root.transform(), "RightTrail", {0.95f, -kCarHeight + 0.03f, -1.3f});
    e.leftTrail = root.transform().Find("LeftTrail")->gameObject();
    e.rightTrail = root.transform().Find("RightTrail")->gameObject();
    return t;
}

std::shared_ptr<Template> BuildObstacle(const char* name, const std::shared_ptr<Mesh>& mesh, Vector3 size,
                                        uint32_t rgb) {
    auto t = Template::Create(name);
    GameObject& root = t->root();
    root.SetTag("Obstacle");
    root.SetLayer(kObstacleLayer);
    auto& rb = root.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetMass(4);
    auto& box = root.AddComponent<BoxCollider>();
    // The caller must pass the mesh's full extents, as nothing derives them here: the barrel's
    // radius of 1.2 becomes 2.4 in x and z.
    box.SetSize(size);
    box.SetIsTrigger(true);
    auto& o = root.AddComponent<::game::Obstacle>();
    o.groundPositionY = 0;  // the ground's height
    Part(root.transform(), "Model", mesh, Lit(rgb), {0, 0, 0});
    // The shadow stays on the ground while the obstacle falls, growing darker as it comes down.
    auto& shadow = AddBlobShadow(root.transform(), {size.x * 1.8f, size.z * 1.8f}, {0, 0, 0});
    // GroundShadow places the shadow in the world itself, so the zero offset passed above is only
    // a starting value.
    shadow.AddComponent<GroundShadow>().groundY = 0.04f;
    return t;
}

// A one-shot burst: the steady emission rate is zero and all particles come out at time 0. A
// negative gravity value makes them drift upwards, as in the car explosion, and a positive one
// makes them fall.
std::shared_ptr<Template> Effect(const char* name, int count, MinMax speed, MinMax life, MinMax size, Color a,
                                 Color b, float gravity, ParticleShape shape = ParticleShape::Sphere) {
    auto t = Template::Create(name);
    t->root().SetLookOnly(true);
    auto& ps = t->root().AddComponent<ParticleSystem>();
    ps.loop = false;
    ps.duration = 0.2f;
    ps.emissionRate = 0;
    ps.bursts = {{0, count}};
    ps.shape = shape;
    ps.startSpeed = speed;
    ps.startLifetime = life;
    ps.startSize = size;
    ps.startColor = a;
    ps.startColorAlt = b;
    ps.endColor = Color(1, 0.4f, 0.1f, 0);
    ps.endSize = 0.4f;
    ps.gravityModifier = gravity;
    ps.drag = 1.5f;
    auto& ad = t->root().AddComponent<::game::AutoDestroy>();
    // Must outlast the longest particle life passed in, or the effect would be cut off. The
    // grenade blast's 1.4 s is the longest at present.
    ad.destroyTime = 2.5f;
    return t;
}

// Each kind sets f, the share of ink blended over the base. The periods of 64 and 32 texels divide
// the 128 of the texture, so the pattern continues across the edges without a seam; a period that
// does not divide 128 would show one.
std::shared_ptr<render::Texture> Pattern(int kind, uint32_t base, uint32_t ink) {
    constexpr int n = 128;
    auto tex = std::make_shared<render::Texture>(n, n);
    auto& px = tex->MutablePixels();
    const Color a = Color::Hex(base), b = Color::Hex(ink);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float f = 0;
            switch (kind) {
                case 0:
                    f = ((x / 64) + (y / 64)) % 2 == 0 ? 0.0f : 0.6f;
                    break;  // checker
                case 1:
                    f = (x % 64 < 6 || y % 64 < 6) ? 1.0f : 0.0f;
                    break;  // grid lines
                case 2:
                    // Lines of equal x + y run diagonally, so this gives stripes 20 texels wide in
                    // every 64, measured along a row. At y = 0, x = 10 is inked and x = 30 is not.
                    f = ((x + y) % 64 < 20) ? 0.7f : 0.0f;
                    break;  // diagonal stripes
                default: {
                    const int dx = x % 32 - 16, dy = y % 32 - 16;  // dots
                    // Offsets are taken from the middle of a 32-texel cell, and 40 is the squared
                    // radius, so a dot is about 6.3 texels in radius.
                    f = dx * dx + dy * dy < 40 ? 0.9f : 0.0f;
                }
            }
            const Color c = Color::Lerp(a, b, f);
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            p[0] = static_cast<uint8_t>(c.r * 255);
            p[1] = static_cast<uint8_t>(c.g * 255);
            p[2] = static_cast<uint8_t>(c.b * 255);
            p[3] = 255;
        }
    // Needed because the ground materials scale the texture coordinates by 15, far outside 0 to 1.
    tex->wrap = render::Texture::Wrap::Repeat;
    // Without smaller versions of the texture, the repeated pattern would shimmer in the distance.
    tex->mipmaps = true;
    return tex;
}

GameTemplates Build(const GameTuning& tuning) {
    GameTemplates g;
    for (size_t i = 0; i < Cars().size(); ++i) {
        g.characters.push_back(BuildModel(Cars()[i], Looks()[i]));
        // Stored under the same index as the character, so that GroundMaterialsFor can look up a
        // paint by car index.
        g.carPaints.push_back(Looks()[i].paint);
    }

    g.grenade = Template::Create("Grenade");
    {
        GameObject& root = g.grenade->root();
        root.transform().SetLocalScale({0.1f, 0.1f, 0.1f});
        root.AddComponent<::game::GrenadeController>();
        Part(root.transform(), "Shell", Mesh::CreateSphere(0.14f, 16, 10), Lit(0x2b2b2b), {0, 0.02f, 0});
        Part(root.transform(), "Fuse", Mesh::Shared(PrimitiveType::Sphere), Lit(0xff2020, 1.2f),
             {0, 0.17f, 0}, {0.06f, 0.06f, 0.06f});
    }
    // The grenade has to be built before this call, because the player controller keeps the
    // pointer it is given here.
    g.playerBody = BuildPlayerBody(tuning, g.grenade);

    const PursuerTuning pursuers[3] = {
        // name, look, speed, turn, +speed, +turn, max speed, max turn, flank offset
        {"Interceptor", 0, 25.0f, 8.0f, 0.05f, 0.010f, 65.0f, 60.0f, 10.0f},
        {"Brute", 1, 21.0f, 6.0f, 0.04f, 0.008f, 55.0f, 45.0f, 14.0f},
        {"Dart", 2, 29.0f, 11.0f, 0.06f, 0.012f, 70.0f, 70.0f, 7.0f},
    };
    for (const auto& p : pursuers) g.pursuers.push_back(BuildPursuer(p, tuning));

    g.obstacles.push_back(
        BuildObstacle("Crate", Mesh::CreateRoundedBox({3, 3, 3}, 0.2f, 2), {3, 3, 3}, 0xa0672e));
    g.obstacles.push_back(
        BuildObstacle("Barrel", Mesh::CreateCylinder(1.2f, 3.2f, 20), {2.4f, 3.2f, 2.4f}, 0xff7b00));
    g.obstacles.push_back(
        BuildObstacle("Block", Mesh::CreateRoundedBox({5, 2, 2}, 0.15f, 2), {5, 2, 2}, 0x9aa4ad));

    g.coin = Template::Create("Coin");
    {
        GameObject& root = g.coin->root();
        root.SetTag("Coin");
        auto& s = root.AddComponent<SphereCollider>();
        // More than twice the disc's radius of 0.9, so a coin can be taken without driving exactly
        // over it.
        s.SetRadius(2.0f);
        s.SetIsTrigger(true);
        root.AddComponent<::game::CoinController>();
        auto& ad = root.AddComponent<::game::AutoDestroy>();
        ad.destroyTime = 1.0f;
        // Off from the start, unlike in Effect, so the one-second limit does not apply to a coin
        // still waiting to be picked up.
        ad.SetEnabled(false);
        // The look bobs and spins; the trigger stays put.
        GameObject& model = root.AddChild(::game::CoinController::kModelName);
        // The cylinder would lie flat like a plate; the turn about x stands it on its edge.
        Part(model.transform(), "Disc", Mesh::CreateCylinder(0.9f, 0.22f, 24), Lit(0xffc300, 0.45f),
             {0, 0, 0}, Vector3::one(), {90, 0, 0});
    }

    g.carExplosion = Effect("CarExplosion", 90, {6, 18}, {0.4f, 1.1f}, {0.8f, 1.8f}, Color::Hex(0xffb703),
                            Color::Hex(0xfb5607), -0.4f);
    g.grenadeExplosion = Effect("GrenadeBlast", 260, {18, 45}, {0.5f, 1.4f}, {1.5f, 3.5f},
                                Color::Hex(0xffd166), Color::Hex(0xef476f), -0.2f);
    g.coinCollectedEffect = Effect("CoinFlash", 40, {4, 9}, {0.25f, 0.6f}, {0.4f, 0.8f}, Color::Hex(0xfff3b0),
                                   Color::Hex(0xffc300), 0.0f, ParticleShape::Hemisphere);
    g.fireSpark = Effect("LoopSpark", 30, {3, 8}, {0.3f, 0.7f}, {0.5f, 0.9f}, Color::Hex(0x4cc9f0),
                         Color::Hex(0xf72585), 0.3f, ParticleShape::Hemisphere);
    g.impactSpark = Effect("ImpactSpark", 50, {8, 20}, {0.2f, 0.5f}, {0.3f, 0.6f}, Color::Hex(0xffffff),
                           Color::Hex(0xffd60a), 1.0f);

    g.groundTile = Template::Create("GroundTile");
    g.groundTile->root().SetLookOnly(true);
    // One unit on a side, so the scale given to a tile is its size in units.
    g.groundTile->root().AddComponent<MeshRenderer>(Mesh::CreateQuad({1, 1}), DefaultMaterial());
    const uint32_t palette[4][2] = {
        {0x3b4d63, 0x5a7391}, {0x2d3b2e, 0x6b8f4e}, {0x4a3f35, 0xc98b4a}, {0x2a2a3a, 0x8f7fd1}};
    for (int k = 0; k < 4; ++k) {
        // White leaves the colours of the pattern texture untinted.
        auto m = Material::Create(ShaderKind::Lit, Color::white());
        m->name = "Ground" + std::to_string(k);
        m->mainTexture = Pattern(k, palette[k][0], palette[k][1]);
        m->mainTextureScale = {15, 15};  // one pattern cell every 5 to 10 units
        // The material and its two colours must be added together: GroundMaterialsFor pairs the
        // lists by index.
        g.groundMaterials.push_back(m);
        g.groundInks.push_back({palette[k][0], palette[k][1]});
    }
    return g;
}

}  // namespace

namespace {
// Hue in degrees and saturation (HSV) of a 0xRRGGBB colour.
void HueOf(uint32_t rgb, float& hue, float& saturation) {
    // Splits the colour into channels from 0 to 1. For 0xff5a36 the red channel is largest, giving
    // a hue of 60 * 36 / 201, about 10.7 degrees, and a saturation of 201 / 255, about 0.79.
    const float r = ((rgb >> 16) & 0xff) / 255.0f, g = ((rgb >> 8) & 0xff) / 255.0f, b = (rgb & 0xff) / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    saturation = mx > 0 ? d / mx : 0;
    // Greys, black and white have no hue, and dividing by d would fail. They get hue 0, which
    // SharesHue ignores because their saturation is 0.
    if (d <= 0) {
        hue = 0;
        return;
    }
    hue = mx == r ? 60 * std::fmod((g - b) / d, 6.0f) : mx == g ? 60 * ((b - r) / d + 2) : 60 * ((r - g) / d + 4);
    // fmod keeps the sign, so reds leaning to blue come out negative: 0xff0080 gives about -30,
    // which becomes 330.
    if (hue < 0) hue += 360;
}
bool SharesHue(uint32_t a, uint32_t b) {
    float ha, sa, hb, sb;
    HueOf(a, ha, sa);
    HueOf(b, hb, sb);
    // The paint 0xe8eef2 has a saturation of about 0.04, so that car rules out no ground.
    if (sa < 0.22f || sb < 0.22f) return false;  // greys go with anything
    const float d = std::fabs(ha - hb);
    // Hue is a circle, so the shorter way round counts: 350 and 10 are 340 apart by subtraction
    // but really 20, and so share a hue.
    return std::min(d, 360 - d) < 50;
}
}  // namespace

// A ground is dropped if either of its two colours is close in hue to the paint. The Roadster, at
// about 10.7 degrees, loses just the third ground, whose base colour is at about 28.6. An index
// outside the cars, or a paint that clashes with every ground, yields the full list, so callers
// are not left with nothing to choose from.
std::vector<std::shared_ptr<Material>> GameTemplates::GroundMaterialsFor(int carIndex) const {
    if (carIndex < 0 || carIndex >= static_cast<int>(carPaints.size())) return groundMaterials;
    std::vector<std::shared_ptr<Material>> out;
    for (size_t k = 0; k < groundMaterials.size() && k < groundInks.size(); ++k)
        if (!SharesHue(carPaints[carIndex], groundInks[k][0]) && !SharesHue(carPaints[carIndex], groundInks[k][1]))
            out.push_back(groundMaterials[k]);
    return out.empty() ? groundMaterials : out;
}

// The order matters beyond display: the index of a car here also selects its look, its model in
// characters and its paint in carPaints.
const std::vector<CarSpec>& Cars() {
    static const std::vector<CarSpec> cars = {
        {"Roadster", 0, true},   {"Cab", 0, true},     {"Ranger", 150, false},  {"Viper", 250, false},
        {"Courier", 300, false}, {"Bolt", 500, false}, {"Stomper", 750, false}, {"Glider", 1000, false},
    };
    return cars;
}

// The reference holds until a later call on this thread finds a changed tuning, as the rebuild
// destroys the old set. Code that needs a template for longer should copy its shared_ptr.
const GameTemplates& Templates() {
    // Per thread, like the runtime whose scenes copy them.
    thread_local GameTuning builtFor;
    thread_local std::unique_ptr<GameTemplates> cache;
    const GameTuning& now = Tuning();
    // The first test covers the first call, when builtFor is still a default that may equal the
    // tuning. The comparison is on raw bytes, so GameTuning has to remain a plain struct of
    // values: a string or pointer member would be compared by its address and not by its content.
    if (!cache || std::memcmp(&builtFor, &now, sizeof now) != 0) {
        cache = std::make_unique<GameTemplates>(Build(now));
        // Recorded after the build, so if Build throws, the old set stays and the next call tries
        // again.
        builtFor = now;
    }
    return *cache;
}

}  // namespace content::game
