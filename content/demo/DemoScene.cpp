/*
 * Builds a small scene in code and runs it with two components. BuildDemo sets the global light
 * and fog, then creates the camera, sun, ground, car, pads and scenery; it reads the driver's
 * radius to place the pads, so that must be set first. DemoDriver writes the car's transform each
 * frame. When the car's collider meets a pad's trigger box, DemoPad swaps materials, emits sparks
 * and counts down until the idle look returns.
 */
#include "content/demo/DemoScene.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/TrailRenderer.h"

namespace content {
namespace demo {

using namespace engine;

// Angle 0 is +z and 90 is +x, since sine feeds x and cosine feeds z. The heading is the direction
// of falling angle, which is how Update turns: at angle 0 the object faces -x. It therefore fits
// only a positive degreesPerSecond.
void DemoDriver::Place() {
    const float a = angle * Mathf::Deg2Rad;
    transform().SetPosition(center + Vector3(std::sin(a), 0, std::cos(a)) * radius);
    // Counter-clockwise seen from above: the path's tangent.
    transform().SetRotation(Quaternion::LookRotation(Vector3(-std::cos(a), 0, std::sin(a))));
}

void DemoDriver::Update() {
    // fmod keeps the sign of its first operand, so 360 is added beforehand to keep the result from
    // going negative: 0.5 degrees less a 1 degree step gives 359.5, not -0.5.
    angle = std::fmod(angle - degreesPerSecond * Time::deltaTime() + 360.0f, 360.0f);
    Place();
}

// Calling this during a flash restarts the full flashSeconds rather than adding to it, and still
// raises flashCount. The renderers and the particles are checked one by one, so a pad with some of
// them unset still flashes the rest.
void DemoPad::Flash() {
    ++flashCount;
    flashLeft_ = flashSeconds;
    if (auto* d = disc.get()) d->SetMaterial(flashMaterial);
    if (auto* v = volume.get()) v->SetMaterial(volumeFlash);
    if (auto* b = burst.get()) b->Emit(40);
}

namespace {
// The collider may sit on the car itself or on another object whose attached body belongs to the
// car; both count. An unset car matches nothing.
bool IsCar(Collider& c, GameObject* car) {
    Rigidbody* body = c.attachedRigidbody();
    return car && (&c.gameObject() == car || (body && &body->gameObject() == car));
}
}  // namespace

// carInside is a flag, not a count, which suffices while the car has a single collider; with two,
// the first to leave would clear it.
void DemoPad::OnTriggerEnter(Collider& other) {
    if (!IsCar(other, car.get())) return;
    carInside = true;
    Flash();
}

void DemoPad::OnTriggerExit(Collider& other) {
    if (IsCar(other, car.get())) carInside = false;
}

// The idle materials go back once, in the frame where the timer reaches zero; later frames skip
// the block. Leaving the pad does not shorten the flash.
void DemoPad::Update() {
    if (flashLeft_ > 0) {
        flashLeft_ -= Time::deltaTime();
        if (flashLeft_ <= 0) {
            if (auto* d = disc.get()) d->SetMaterial(idleMaterial);
            if (auto* v = volume.get()) v->SetMaterial(volumeIdle);
        }
    }
}

namespace {

std::shared_ptr<render::Texture> GroundTexture() {
    constexpr int n = 128;
    auto tex = std::make_shared<render::Texture>(n, n);
    auto& px = tex->MutablePixels();
    const Color a = Color::Hex(0x3b4d63), b = Color::Hex(0x465b74), line = Color::Hex(0x7d93ad);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool cell = ((x / (n / 2)) + (y / (n / 2))) % 2 == 0;
            Color c = cell ? a : b;
            const int gx = x % (n / 2), gy = y % (n / 2);
            // Only the low x and y edges of a cell get a line; the neighbouring cell or the next
            // repeat of the texture supplies the other two.
            if (gx < 2 || gy < 2) c = Color::Lerp(c, line, 0.55f);
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            p[0] = static_cast<uint8_t>(c.r * 255);
            p[1] = static_cast<uint8_t>(c.g * 255);
            p[2] = static_cast<uint8_t>(c.b * 255);
            p[3] = 255;
        }
    tex->wrap = render::Texture::Wrap::Repeat;
    tex->mipmaps = true;
    tex->name = "DemoGround";
    return tex;
}

std::shared_ptr<Material> Lit(uint32_t rgb, const char* name) {
    auto m = Material::Create(ShaderKind::Lit, Color::Hex(rgb));
    m->name = name;
    return m;
}

// The type matters only when mesh is null, where it picks the shared primitive. Position, scale
// and angles are relative to the parent.
GameObject& Part(PrimitiveType type, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& mat,
                 Transform& parent, const char* name, Vector3 pos, Vector3 scale, Vector3 euler = {}) {
    GameObject& go = GameObject::Create(name, parent);
    go.AddComponent<MeshRenderer>(mesh ? mesh : Mesh::Shared(type), mat);
    go.transform().SetLocalPosition(pos);
    go.transform().SetLocalScale(scale);
    go.transform().SetLocalEulerAngles(euler);
    return go;
}

GameObject& BuildCar() {
    GameObject& car = GameObject::Create("Car");
    car.SetTag("Player");
    Transform& t = car.transform();
    static const auto body = Mesh::CreateRoundedBox({1.2f, 0.5f, 2.1f}, 0.16f, 3);
    static const auto cabin = Mesh::CreateRoundedBox({0.95f, 0.42f, 1.0f}, 0.14f, 3);
    Part(PrimitiveType::RoundedBox, body, Lit(0xff5a36, "CarBody"), t, "Body", {0, 0.45f, 0}, Vector3::one());
    Part(PrimitiveType::RoundedBox, cabin, Lit(0x22313f, "CarGlass"), t, "Cabin", {0, 0.86f, -0.12f},
         Vector3::one());
    const auto tyre = Lit(0x15181c, "Tyre");
    // Turning the cylinder 90 degrees about z lays its axis along x, so the 0.22 scale becomes the
    // tyre's width. The centre height of 0.26 is half of 0.52, which sets the wheel on the ground.
    for (float x : {-0.58f, 0.58f})
        for (float z : {-0.68f, 0.68f})
            Part(PrimitiveType::Cylinder, nullptr, tyre, t, "Wheel", {x, 0.26f, z}, {0.52f, 0.22f, 0.52f},
                 {0, 0, 90});

    // A soft shadow under the car.
    auto shadow = Material::Create(ShaderKind::Unlit, Color(0, 0, 0, 0.5f));
    shadow->mainTexture = ParticleSystem::DefaultMaterial()->mainTexture;
    shadow->blend = BlendMode::Alpha;
    shadow->fog = false;
    shadow->renderQueue = -10;
    Part(PrimitiveType::Quad, nullptr, shadow, t, "Shadow", {0, 0.015f, 0}, {2.2f, 3.2f, 1}, {90, 0, 0});

    auto marks = Material::Create(ShaderKind::Unlit, Color::Hex(0x141a22));
    marks->blend = BlendMode::Alpha;
    marks->doubleSided = true;
    marks->renderQueue = -20;
    for (float x : {-0.58f, 0.58f}) {
        GameObject& m = GameObject::Create("TyreMark", t);
        m.transform().SetLocalPosition({x, 0.02f, -0.68f});
        auto& trail = m.AddComponent<TrailRenderer>();
        trail.alignment = TrailAlignment::Flat;
        // At 50 degrees a second and radius 4, three seconds cover 150 degrees or about 10.5
        // units, so a mark has faded long before the car comes round again.
        trail.time = 3.0f;
        trail.startWidth = trail.endWidth = 0.22f;
        trail.startColor = Color(1, 1, 1, 0.7f);
        trail.endColor = Color(1, 1, 1, 0);
        trail.minVertexDistance = 0.15f;
        trail.material = marks;
    }

    GameObject& exhaust = GameObject::Create("Exhaust", t);
    exhaust.transform().SetLocalPosition({0.3f, 0.35f, -1.1f});
    exhaust.transform().SetLocalEulerAngles({-20, 180, 0});
    auto& sparks = exhaust.AddComponent<ParticleSystem>();
    sparks.shape = ParticleShape::Cone;
    sparks.coneAngle = 35;
    sparks.emissionRate = 60;
    sparks.startSpeed = {1.5f, 3.5f};
    sparks.startLifetime = {0.35f, 0.8f};
    sparks.startSize = {0.3f, 0.55f};
    sparks.startColor = Color::Hex(0xffd34d);
    sparks.startColorAlt = Color::Hex(0xff7a1f);
    sparks.endColor = Color(1, 0.3f, 0.1f, 0);
    sparks.endSize = 0.3f;
    sparks.gravityModifier = 0.4f;
    return car;
}

void BuildDemo(Scene&) {
    RenderSettings::ambientLight = Color(0.42f, 0.46f, 0.55f);
    RenderSettings::fog = true;
    RenderSettings::fogColor = Color::Hex(0x9db9d6);
    RenderSettings::fogStartDistance = 22;
    RenderSettings::fogEndDistance = 60;

    GameObject& camObj = GameObject::Create("Main Camera");
    camObj.SetTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.fieldOfView = 55;
    cam.nearClipPlane = 0.5f;
    cam.farClipPlane = 200;
    // Matching the fog hides the horizon: the ground's edge lies more than 60 units from the
    // camera, where the fog is complete.
    cam.backgroundColor = RenderSettings::fogColor;
    camObj.transform().SetPosition({0, 14.0f, -11.0f});
    camObj.transform().LookAt(Vector3(0, 0, 1.2f));

    GameObject& sun = GameObject::Create("Sun");
    auto& light = sun.AddComponent<Light>();
    light.color = Color(1.0f, 0.96f, 0.88f);
    light.intensity = 0.95f;
    sun.transform().SetEulerAngles({52, -38, 0});

    auto groundMat = Material::Create(ShaderKind::Lit, Color::white());
    groundMat->name = "Ground";
    groundMat->mainTexture = GroundTexture();
    GameObject& ground = GameObject::Create("Ground");
    ground.AddComponent<MeshRenderer>(Mesh::CreatePlane({160, 160}, 8, {40, 40}), groundMat);

    GameObject& car = BuildCar();
    auto& body = car.AddComponent<Rigidbody>();  // moved by code: kinematic
    body.SetIsKinematic(true);
    body.SetUseGravity(false);
    auto& carShape = car.AddComponent<BoxCollider>();
    carShape.SetSize({1.2f, 1.0f, 2.1f});
    carShape.SetCenter({0, 0.5f, 0});
    auto& driver = car.AddComponent<DemoDriver>();
    driver.radius = 4.0f;
    // At 60 frames a second, 90 frames turn the car 75 degrees, from 122 to 47, close to the pad
    // at 45. A new speed or pad angle needs a new start angle.
    driver.angle = 122.0f;  // a screenshot of the 90th frame catches it just after a pad

    // Trigger pads on the car's circle.
    auto padIdle = Material::Create(ShaderKind::Lit, Color::Hex(0x149c8f));
    // The four pads share these materials, so a pad flashes by swapping pointers; changing a
    // colour in place would light them all.
    padIdle->emission = Color(0.0f, 0.05f, 0.05f);
    padIdle->name = "PadIdle";
    auto padFlash = Material::Create(ShaderKind::Lit, Color::Hex(0xfff2a6));
    padFlash->emission = Color(0.9f, 0.75f, 0.3f);
    padFlash->name = "PadFlash";
    auto column = Material::Create(ShaderKind::Unlit, Color(0.3f, 0.95f, 0.9f, 0.13f));
    column->blend = BlendMode::Alpha;
    column->name = "PadVolume";
    auto columnFlash = Material::Create(ShaderKind::Unlit, Color(1.0f, 0.85f, 0.35f, 0.45f));
    columnFlash->blend = BlendMode::Additive;
    columnFlash->fog = false;
    columnFlash->name = "PadVolumeFlash";
    for (int i = 0; i < 4; ++i) {
        const float a = (45.0f + 90.0f * i) * Mathf::Deg2Rad;
        GameObject& pad = GameObject::Create("Pad");
        // Uses the same sine and cosine mapping as DemoDriver::Place, so the pads at 45, 135, 225
        // and 315 degrees lie on the car's path.
        pad.transform().SetPosition(Vector3(std::sin(a), 0, std::cos(a)) * driver.radius);
        auto& volume = pad.AddComponent<BoxCollider>();
        volume.SetIsTrigger(true);
        volume.SetSize({1.6f, 1.6f, 1.6f});
        volume.SetCenter({0, 0.8f, 0});
        GameObject& disc = Part(PrimitiveType::Cylinder, nullptr, padIdle, pad.transform(), "Disc",
                                {0, 0.04f, 0}, {2.2f, 0.08f, 2.2f});
        GameObject& shell = Part(PrimitiveType::Cylinder, nullptr, column, pad.transform(), "Volume",
                                 {0, 0.8f, 0}, {2.2f, 1.6f, 2.2f});
        GameObject& fx = GameObject::Create("Flash", pad.transform());
        fx.transform().SetLocalPosition({0, 0.2f, 0});
        auto& burst = fx.AddComponent<ParticleSystem>();
        burst.playOnAwake = false;
        burst.emissionRate = 0;
        burst.shape = ParticleShape::Hemisphere;
        burst.shapeRadius = 0.6f;
        burst.startSpeed = {3.5f, 7.5f};
        burst.startLifetime = {0.4f, 0.9f};
        burst.startSize = {0.5f, 0.9f};
        burst.startColor = Color::Hex(0xfff6b0);
        burst.startColorAlt = Color::Hex(0x6ff7ea);
        burst.endColor = Color(1, 1, 1, 0);
        burst.endSize = 0.2f;
        burst.gravityModifier = 0.8f;
        burst.drag = 0.8f;
        auto& p = pad.AddComponent<DemoPad>();
        p.car = car;
        p.disc = disc.GetComponent<MeshRenderer>();
        p.burst = burst;
        // Must be the material the disc was created with, and volumeIdle that of the shell, or the
        // pad would look different after its first flash.
        p.idleMaterial = padIdle;
        p.flashMaterial = padFlash;
        p.volume = shell.GetComponent<MeshRenderer>();
        p.volumeIdle = column;
        p.volumeFlash = columnFlash;
    }

    // Scenery: crates and posts scattered outside the circle (one instanced batch each).
    auto crate = Lit(0xf2b134, "Crate");
    auto crateBlue = Lit(0x6c8cff, "CrateBlue");
    auto post = Lit(0xeef2f7, "Post");
    GameObject& scenery = GameObject::Create("Scenery");
    for (int i = 0; i < 40; ++i) {
        const float a = Random::Range(0.0f, 360.0f) * Mathf::Deg2Rad;
        // The nearest crate centre is 7.5 out and the largest crate reaches about 1.13 from its
        // centre to a corner, so none comes closer than about 6.37, clear of the pads, which end
        // near 5.1.
        const float r = Random::Range(7.5f, 22.0f);
        const float s = Random::Range(0.7f, 1.6f);
        Part(PrimitiveType::Box, nullptr, i % 3 == 0 ? crateBlue : crate, scenery.transform(), "Crate",
             Vector3(std::sin(a) * r, s * 0.5f, std::cos(a) * r), Vector3::one() * s,
             {0, Random::Range(0.0f, 90.0f), 0});
    }
    // These ten posts stand inside the car's circle, in a ring of radius 1.8 around the ball.
    for (int i = 0; i < 10; ++i) {
        const float a = (36.0f * i) * Mathf::Deg2Rad;
        Part(PrimitiveType::Cylinder, nullptr, post, scenery.transform(), "Post",
             Vector3(std::sin(a) * 1.8f, 0.4f, std::cos(a) * 1.8f), {0.25f, 0.8f, 0.25f});
    }
    Part(PrimitiveType::Sphere, nullptr, Lit(0xff4f7b, "Ball"), scenery.transform(), "Ball", {0, 0.7f, 0},
         Vector3::one() * 1.4f);
}

}  // namespace
}  // namespace demo

void RegisterDemoScenes() {
    engine::SceneManager::Register(demo::kSceneName, demo::BuildDemo);
}

}  // namespace content
