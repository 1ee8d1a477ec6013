#include "content/game/GameScenes.h"

#include "content/game/GameTemplates.h"
#include "content/platform/PlatformSetup.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Palette.h"
#include "engine/ui/LayoutMarks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/shell/CharacterManager.h"
#include "game/shell/MainMenuController.h"
#include "platform/facade/QuorvixHelper.h"
#include "engine/ui/ButtonStyle.h"

namespace content {

using namespace engine;
using namespace engine::ui;

namespace game {

namespace {

const Color kInk = palette::kText, kGold = palette::kGold,  // the one palette
            kShade = Color(0.04f, 0.06f, 0.10f, 0.55f);

RectTransform& Rt(Component& c) {
    return *c.gameObject().GetComponent<RectTransform>();
}

Text& Label(Transform& parent, const char* name, const std::string& text, float size, Color color) {
    Text& t = UiFactory::CreateText(parent, name, text, size, color, TextAnchor::MiddleCenter);
    t.fontStyle = FontStyle::Bold;
    return t;
}

// Where the menu's pieces go in each orientation (canvas units, 540 x 960 reference scaled by
// the window's geometric mean; a landscape window is 960 x 540 units at the reference size).
struct MenuPlacement {
    float bandHeight, titleSize, titleY, subtitleY, playY, hintY;
    Vector2 playSize;
    Vector3 cameraAt, lookAt;
};
constexpr MenuPlacement kPortrait{230, 104, -40, -170, 140, 70, {340, 112}, {0, 9, -12}, {0, 0, 0}};
// Landscape: a thinner band and the button lower, so the car between them stays clear; the
// camera comes closer because the view is short.
constexpr MenuPlacement kLandscape{150, 78, -18, -116, 58, 16, {300, 90}, {0, 7.6f, -10.2f}, {0, 0, 0.6f}};

// Lays the menu out for the window's orientation, again whenever the window turns.
class MenuLayout : public ComponentT<MenuLayout> {
  public:
    Ref<RectTransform> band, title, titleShadow, subtitle, play, hint;
    Ref<Text> titleText, titleShadowText;
    Ref<GameObject> camera;

    void RemapReferences(const CloneMap& m) override {
        band = m.Remap(band), title = m.Remap(title), titleShadow = m.Remap(titleShadow);
        subtitle = m.Remap(subtitle), play = m.Remap(play), hint = m.Remap(hint);
        titleText = m.Remap(titleText), titleShadowText = m.Remap(titleShadowText);
        camera = m.Remap(camera);
    }

  protected:
    void Start() override { Apply(); }
    void LateUpdate() override {
        if (Screen::isLandscape() != landscape_) Apply();
    }

  private:
    void Apply() {
        landscape_ = Screen::isLandscape();
        const MenuPlacement& p = landscape_ ? kLandscape : kPortrait;
        if (auto* r = band.get()) r->sizeDelta = {0, p.bandHeight};
        if (auto* r = title.get()) r->Place({0.5f, 1}, {0, p.titleY}, {520, p.titleSize * 1.2f});
        if (auto* r = titleShadow.get())
            r->Place({0.5f, 1}, {0, p.titleY - p.titleSize * 0.06f}, {520, p.titleSize * 1.2f});
        for (auto* t : {titleText.get(), titleShadowText.get()})
            if (t) t->fontSize = p.titleSize;
        if (auto* r = subtitle.get()) r->Place({0.5f, 1}, {0, p.subtitleY}, {520, 32});
        if (auto* r = play.get()) r->Place({0.5f, 0}, {0, p.playY}, p.playSize);
        if (auto* r = hint.get()) r->Place({0.5f, 0}, {0, p.hintY}, {520, 30});
        if (auto* c = camera.get()) {
            c->transform().SetPosition(p.cameraAt);
            c->transform().LookAt(p.lookAt);
        }
    }
    bool landscape_ = false;
};

// The menu's screen: the title near the top, the play button near the bottom, the car between.
void BuildMenuScreen(::game::MainMenuController& controller, GameObject& camera) {
    Canvas& canvas = UiFactory::CreateCanvas("MenuCanvas", 0, {540, 960}, 0.5f);
    canvas.avoidScreenStrips = true;  // laid out above the banner
    Transform& root = canvas.gameObject().transform();
    auto& layout = canvas.gameObject().AddComponent<MenuLayout>();
    layout.camera = camera;

    Image& band = UiFactory::CreatePanel(root, "TitleBand", kShade, false);
    Rt(band).SetAnchors({0, 1}, {1, 1});
    Rt(band).pivot = {0.5f, 1};
    Rt(band).anchoredPosition = {0, 0};
    band.raycastTarget = false;
    layout.band = Rt(band);
    // A soft dark copy behind the title, so it reads over any of the ground's patterns.
    Text& shadow = Label(band.transform(), "TitleShadow", "VANTO", 104, Color(0, 0, 0, 0.45f));
    shadow.raycastTarget = false;
    layout.titleShadow = Rt(shadow);
    layout.titleShadowText = shadow;
    Text& title = Label(band.transform(), "Title", "VANTO", 104, kInk);
    title.raycastTarget = false;
    layout.title = Rt(title);
    layout.titleText = title;
    Text& subtitle =
        Label(band.transform(), "Subtitle", "OUTRUN  \xC2\xB7  OUTTURN  \xC2\xB7  OUTLAST", 21, kGold);
    subtitle.raycastTarget = false;
    layout.subtitle = Rt(subtitle);

    Ref<::game::MainMenuController> ref(controller);
    Button& play = UiFactory::CreateButton(root, "Play", "PLAY");
    play.gameObject().AddComponent<QuitOnBack>();
    engine::ui::StyleButton(play, engine::ui::ButtonStyle::Main);
    play.onClick.Add([ref] {
        if (auto* c = ref.get()) c->PlayButtonClicked();
    });
    layout.play = Rt(play);
    Text& hint = Label(root, "Hint", "Tournaments and prizes on Quorvix", 19, kInk);
    hint.fontStyle = FontStyle::Normal;
    hint.raycastTarget = false;
    layout.hint = Rt(hint);
}

}  // namespace

void BuildMenuScene(Scene&) {
    EnsureGameServices();
    // Created first so that the platform canvas, made when the bridge wakes, finds it.
    GameObject::Create("EventSystem").AddComponent<EventSystem>();
    const GameTemplates& t = Templates();
    Sky();
    Camera& camera = MakeCamera(kPortrait.cameraAt, {0, 0, 0});
    camera.gameObject().AddComponent<CameraAboveStrips>();  // the car shows above the banner

    // The ground: a 3 x 3 field of pieces around the car; the controller dresses them at start.
    GameObject& ground = GameObject::Create("MenuGround");
    const auto piece = Mesh::CreatePlane({40, 40}, 2, {4, 4});
    for (int z = -1; z <= 1; ++z)
        for (int x = -1; x <= 1; ++x) {
            GameObject& p = ground.AddChild("GroundPiece");
            p.AddComponent<MeshRenderer>(piece, t.groundMaterials.front());
            p.transform().SetLocalPosition({40.0f * x, 0, 40.0f * z});
        }

    auto* cm = ::game::CharacterManager::Instance();
    const int index = cm ? cm->CurrentCharacterIndex() : 0;
    GameObject& car = Instantiate(t.characters[static_cast<size_t>(index) % t.characters.size()]->root());
    car.transform().SetPosition({0, 0, 0});
    car.transform().SetEulerAngles({0, 150, 0});

    auto& controller = GameObject::Create("MainMenuController").AddComponent<::game::MainMenuController>();
    controller.groundMaterials = t.GroundMaterialsFor(index);
    controller.m_GroundParent = ground;
    controller.gameSceneName = kMainScene;
    BuildMenuScreen(controller, camera.gameObject());

    // The bridge to the platform, when the program set one up: the first one survives every scene
    // load and creates the platform's core objects once; copies in later menu loads go away.
    if (auto sdk = PlatformSdk()) {
        GameObject& bridge = GameObject::Create("QuorvixHelper");
        bridge.SetActive(false);
        bridge.AddComponent<platform::QuorvixHelper>().m_QuorvixSDK = std::move(sdk);
        bridge.SetActive(true);
    }
}

}  // namespace game

void RegisterMenuScene() {
    SceneManager::Register(game::kMenuScene, game::BuildMenuScene);
}

}  // namespace content
