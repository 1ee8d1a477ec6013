#include "content/game/GameScreens.h"

#include "content/game/GameScenes.h"
#include "content/game/GameTemplates.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/store/SettingsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Animator.h"
#include "engine/ui/ButtonStyle.h"
#include "engine/ui/BackKey.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Palette.h"
#include "engine/ui/LayoutMarks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/run/CoinManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerController.h"
#include "game/shell/CharacterScroller.h"
#include "game/shell/RevivalUIController.h"
#include "game/shell/RewardUIController.h"
#include "game/shell/RunStartCue.h"
#include "game/shell/ScreenshotSharer.h"
#include "game/shell/SettingsComponents.h"
#include "game/shell/ShareUIController.h"
#include "game/shell/StoreUIController.h"
#include "game/shell/UIManager.h"
#include "game/shell/Utilities.h"

namespace content::game {

using namespace engine;
using namespace engine::ui;
using ::game::UIManager;

namespace {

// The one palette (engine/ui/Palette.h), as the platform's windows use it: the main actions in the
// accent, the others on the card colour, warnings in the danger red.
const Color kInk = palette::kText, kGold = palette::kGold, kRed = palette::kDanger;

// Text is bold unless the caller says otherwise; the share message is the one that does. ShadowFor
// relies on this default, because it copies the size and alignment of a text but not its font
// style.
Text& Label(Transform& parent, const char* name, const std::string& text, float size, Color color,
            TextAnchor anchor = TextAnchor::MiddleCenter, bool bold = true) {
    Text& t = UiFactory::CreateText(parent, name, text, size, color, anchor);
    if (bold) t.fontStyle = FontStyle::Bold;
    return t;
}

// The lookup is dereferenced without a check, so the object must already carry a RectTransform. A
// bare object needs one added first, as the store row's root does for itself.
RectTransform& Rt(Component& c) {
    return *c.gameObject().GetComponent<RectTransform>();
}
RectTransform& Rt(GameObject& g) {
    return *g.GetComponent<RectTransform>();
}

// Icons drawn in code like the rest of the art: 128-texel RGBA textures, anti-aliased by coverage.
std::shared_ptr<Sprite> IconSprite(const char* name, Color (*shade)(float x, float y, float texel)) {
    constexpr int n = 128;
    // One side is widened to size_t before multiplying, so the byte count is computed in that
    // type: 128 x 128 x 4 = 65536.
    std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Centre of the texel in -1..1, y up.
            const float fx = (x + 0.5f) / n * 2 - 1, fy = 1 - (y + 0.5f) / n * 2;
            // The shader gets the width of one texel in its own -1..1 units, 2 / 128 = 0.015625,
            // to soften edges over exactly one texel. Row 0 is the top: the first texel is shaded
            // at about (-0.996, 0.996).
            const Color c = shade(fx, fy, 2.0f / n);
            uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            // Clamping comes before the cast, since converting a float outside the range of
            // uint8_t is undefined. Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and
            // 1.0 gives 255.5, cut to 255.
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            p[3] = static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255 + 0.5f);
        }
    // The pixels are moved into the texture, so px is empty from here on. The sprite then covers
    // the whole texture.
    auto tex = std::make_shared<render::Texture>(n, n, std::move(px));
    tex->name = name;
    return Sprite::Create(tex, {0, 0, static_cast<float>(n), static_cast<float>(n)});
}

// Blends linearly from a (t = 0) to b (t = 1). A t outside that range gives the end colour rather
// than overshooting. Alpha is blended as well, which is why the icon shaders set their own alpha
// after the last Blend.
Color Blend(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A gold coin seen face on: a darker rim, a raised face with a ring and a light from the top left.
std::shared_ptr<Sprite> CoinSprite() {
    // Drawn on the first call and kept in a static, so all coin icons share one texture. The
    // lambda must stay free of captures, because IconSprite takes a plain function pointer.
    static std::shared_ptr<Sprite> s = IconSprite("coin-icon", [](float x, float y, float texel) {
        const float r = std::hypot(x, y);
        // Layers are painted from the back: the rim colour covers everything, the face overwrites
        // it inside 0.80, the ring tints the band from 0.58 to 0.66, and the shine goes on top.
        // What remains of the rim is the band from 0.80 to the edge at 0.97.
        Color c = Blend(Color::Hex(0xB87400), Color::Hex(0xE09B00), (y + 1) / 2);  // rim
        if (r < 0.80f) c = Blend(Color::Hex(0xFFD54A), Color::Hex(0xF2A900), (1 - y) / 2 + x * 0.2f);  // face
        if (r > 0.58f && r < 0.66f) c = Blend(c, Color::Hex(0xC98500), 0.8f);                           // ring
        // Falls linearly from 1 at (-0.3, 0.35) to 0 at a distance of 0.35; the max keeps the rest
        // of the coin from getting a negative amount.
        const float shine = std::max(0.0f, 1 - std::hypot(x + 0.3f, y - 0.35f) / 0.35f);
        c = Blend(c, Color::Hex(0xFFF4C2), shine * 0.7f);
        // Coverage of the edge at 0.97: half a texel inside it alpha is 1, on it 0.5, half a texel
        // outside 0. The radius stays below 1 so that the soft edge fits inside the texture.
        c.a = std::clamp((0.97f - r) / texel + 0.5f, 0.0f, 1.0f);
        return c;
    });
    return s;
}

// A heart: the implicit curve (x² + y² − 1)³ − x² y³ ≤ 0, red with a darker edge and a highlight.
std::shared_ptr<Sprite> HeartSprite() {
    static std::shared_ptr<Sprite> s = IconSprite("heart-icon", [](float x, float y, float texel) {
        // Scaling the coordinates by 1.18 shrinks the heart to fit the texture, and adding 0.12
        // lowers it by 0.12 / 1.18, about 0.10 in icon units.
        const float hx = x * 1.18f, hy = y * 1.18f + 0.12f;
        const auto f = [](float a, float b) {
            const float q = a * a + b * b - 1;
            // Negative inside the heart, zero on its outline and positive outside; the sign
            // carries over to the distance d below.
            return q * q * q - a * a * b * b * b;
        };
        const float v = f(hx, hy);
        // Distance to the edge, roughly: the value over its gradient.
        const float e = 1e-3f;
        // Forward differences: the curve is sampled a small step e to the right and a small step
        // up, which costs two more evaluations per texel and needs no derivative by hand.
        const float gx = (f(hx + e, hy) - v) / e, gy = (f(hx, hy + e) - v) / e;
        // Dividing by 1.18 brings the distance back from heart units to icon units, so it can be
        // compared with texel. The floor of 1e-4 prevents a division by zero where the curve is
        // flat. Near the middle d becomes a large negative number, which the clamps below turn
        // into full coverage and no edge colour.
        const float d = v / std::max(1e-4f, std::hypot(gx, gy)) / 1.18f;
        Color c = Blend(Color::Hex(0xFF4D5E), Color::Hex(0xC8102E), (1 - y) / 2);
        // The dark edge fades in from d = -0.12 to d = -0.04 and is at full strength from there to
        // the outline: d = -0.08 gives 0.04 / 0.08 = 0.5.
        c = Blend(c, Color::Hex(0x8E0B20), std::clamp((d + 0.12f) / 0.08f, 0.0f, 1.0f));  // edge
        const float shine = std::max(0.0f, 1 - std::hypot(x + 0.38f, y - 0.3f) / 0.22f);
        c = Blend(c, Color::Hex(0xFFD6DB), shine * 0.8f);
        c.a = std::clamp(-d / texel + 0.5f, 0.0f, 1.0f);
        return c;
    });
    return s;
}

Image& Icon(Transform& parent, const char* name, std::shared_ptr<Sprite> sprite, Vector2 anchor, Vector2 pos,
            float size) {
    // Icons are square and take no taps, so one laid over a control does not block it. Inside a
    // layout group the position given here is replaced by the group's.
    Image& img = UiFactory::CreatePanel(parent, name, Color::white(), false);
    img.sprite = std::move(sprite);
    img.raycastTarget = false;
    Rt(img).Place(anchor, pos, {size, size});
    return img;
}

using Style = engine::ui::ButtonStyle;

// A button with a click sound and an action of its own, in one of the screen kit's styles (the
// one button style of the game's screens, the platform's windows and the dialogs).
Button& ActionButton(Transform& parent, const char* name, const std::string& label, Style style,
                     Vector2 anchor, Vector2 pos, Vector2 size, std::function<void()> action) {
    Button& b = UiFactory::CreateButton(parent, name, label);
    Rt(b).Place(anchor, pos, size);
    engine::ui::StyleButton(b, style);
    b.onClick.Add([action = std::move(action)] {
        ::game::Utilities::ButtonClickSound();
        action();
    });
    return b;
}

// A button that calls an operation of the screens' UIManager (with the click sound, as every button).
Button& MakeButton(Transform& parent, const char* name, const std::string& label, Style style, Vector2 anchor,
                   Vector2 pos, Vector2 size, Ref<UIManager> ui, void (UIManager::*action)()) {
    return ActionButton(parent, name, label, style, anchor, pos, size, [ui, action] {
        if (UIManager* m = ui.get()) (m->*action)();
    });
}

// A full-screen backdrop that dims the screen under a panel and takes its taps, so nothing under
// the panel reacts while it is open; the panel is its child "Panel".
Image& ModalPanel(Transform& root, const char* name, Vector2 size, Image** backdropOut) {
    Image& backdrop = UiFactory::CreatePanel(root, name, Color(0.01f, 0.02f, 0.05f, 0.72f), false);
    Rt(backdrop).Stretch();
    Image& panel = UiFactory::CreatePanel(backdrop.transform(), "Panel", Color(0.08f, 0.10f, 0.16f, 0.98f));
    Rt(panel).Place({0.5f, 0.5f}, {0, 0}, size);
    panel.gameObject().AddComponent<ScaleToFit>();  // a short window, or one above a banner
    *backdropOut = &backdrop;
    return panel;
}

// The back key on a screen presses the first of these that shows (engine/ui/BackKey.h).
void BackTo(GameObject& screen, std::initializer_list<GameObject*> controls) {
    auto& back = screen.AddComponent<BackAction>();
    for (GameObject* c : controls)
        if (c) back.controls.emplace_back(*c);
}

// The game-over screen's back: to the start screen.
class BackToMenu : public ComponentT<BackToMenu>, public IBackHandler {
  public:
    Ref<UIManager> ui;
    bool OnBack() override {
        if (auto* u = ui.get()) u->GotoMainScreen();
        return true;
    }
    void RemapReferences(const CloneMap& map) override { ui = map.Remap(ui); }
};

// A text's drop shadow: the same text a little lower and to the right, drawn before it, following
// its text and its animation's scale.
void LayOutRunScreens(Transform& root, bool wide);

// The game's screens are laid out for the shape the window had when they were made. When the
// phone turns on the start screen (the run not begun), the scene is made again, in the new shape;
// during a run, on the revival and on game over the scene and the run go on, and the screens a run
// shows (the score, game over and its buttons, the menu row) are placed again for the new shape.
class FollowTurns : public ComponentT<FollowTurns> {
  public:
    bool builtWide = false;

  protected:
    void LateUpdate() override {
        const bool wide = Screen::isLandscape();
        if (wide == builtWide || reloading_) return;
        auto* gm = ::game::GameManager::Instance();
        if (!gm) return;
        if (::game::GameManager::CurrentState() != ::game::GameState::Prepare) {
            LayOutRunScreens(gameObject().transform(), wide);
            builtWide = wide;
            return;
        }
        reloading_ = true;
        gm->GoToMainScreen();
    }

  private:
    bool reloading_ = false;
};

class TextShadow : public ComponentT<TextShadow> {
  public:
    Ref<Text> source;
    Vector2 offset;  // from the text's place, in canvas units
    // Nothing but the picture depends on a shadow, so a run that only simulates can do without it.
    bool IsLookOnly() const override { return true; }
    // In a clone, the reference is turned from the original's text to the clone's own; otherwise
    // the copied shadow would go on following the original.
    void RemapReferences(const CloneMap& map) override { source = map.Remap(source); }

  protected:
    void LateUpdate() override {
        Text* src = source.get();
        Text* own = gameObject().GetComponent<Text>();
        if (!src || !own) return;
        // Shown only while its text is.
        const bool shown = src->isActiveAndEnabled();
        if (own->enabled() != shown) own->SetEnabled(shown);
        if (own->text() != src->text()) own->SetText(src->text());
        transform().SetLocalScale(src->transform().localScale());
        // Where its text is placed (placed again when the phone turns during a run).
        RectTransform& from = Rt(*src);
        RectTransform& to = Rt(*own);
        to.anchorMin = from.anchorMin, to.anchorMax = from.anchorMax, to.pivot = from.pivot;
        to.sizeDelta = from.sizeDelta;
        to.anchoredPosition = from.anchoredPosition + offset;
    }
};

Text& ShadowFor(Transform& parent, Text& source, Vector2 offset) {
    Text& shadow = Label(parent, "Shadow", source.text(), source.fontSize, Color(0, 0, 0, 0.55f), source.alignment);
    RectTransform& from = Rt(source);
    RectTransform& to = Rt(shadow);
    to.anchorMin = from.anchorMin, to.anchorMax = from.anchorMax, to.pivot = from.pivot;
    to.sizeDelta = from.sizeDelta;
    to.anchoredPosition = from.anchoredPosition + offset;
    shadow.raycastTarget = false;
    auto& follow = shadow.gameObject().AddComponent<TextShadow>();
    follow.source = source;
    follow.offset = offset;
    // Drawn first: parents and earlier siblings draw under later ones.
    shadow.transform().SetSiblingIndex(source.transform().GetSiblingIndex());
    return shadow;
}

// Shows `target` while any of `any` is active (the game-over captions follow the game-over buttons).
class ShowWithAny : public ComponentT<ShowWithAny> {
  public:
    // The objects whose own active flag is watched. The component must sit on an object other than
    // target: it switches target off, and on the same object that would end its own LateUpdate.
    // BuildGameScreens puts it on the canvas root.
    std::vector<Ref<GameObject>> any;
    Ref<GameObject> target;
    void RemapReferences(const CloneMap& map) override {
        for (auto& r : any) r = map.Remap(r);
        target = map.Remap(target);
    }

  protected:
    void LateUpdate() override {
        GameObject* t = target.get();
        if (!t) return;
        bool on = false;
        for (const auto& r : any)
            if (GameObject* g = r.get(); g && g->activeSelf()) on = true;
        // SetActive is called only on a change, so the target is not switched again in each frame.
        if (t->activeSelf() != on) t->SetActive(on);
    }
};

// The chooser's hints that more cars lie to either side: an arrow on each side that has a car.
class ChooserArrows : public ComponentT<ChooserArrows> {
  public:
    Ref<GameObject> left, right;
    void RemapReferences(const CloneMap& map) override { map.RemapAll(left, right); }

  protected:
    void LateUpdate() override {
        auto* s = ::game::CharacterScroller::Instance();
        // Without a scroller the count is 0 and both arrows are hidden. With 8 cars, index 0 shows
        // just the right arrow, index 7 just the left, and those between show both. The component
        // sits on the arrows' parent, so hiding an arrow does not stop it.
        const int n = s ? static_cast<int>(s->listCharacter.size()) : 0;
        const int i = s ? s->currentCharacterIndex : 0;
        if (GameObject* l = left.get()) l->SetActive(n > 1 && i > 0);
        if (GameObject* r = right.get()) r->SetActive(n > 1 && i < n - 1);
    }
};

// Keeps the chooser's view at least as wide as a 540 x 960 window shows it, so that a tall,
// narrow window does not blow the car up to its edges.
class FitChooserView : public ComponentT<FitChooserView> {
  public:
    float orthographicSize = 6.5f;

  protected:
    void LateUpdate() override {
        auto* cam = gameObject().GetComponent<Camera>();
        // Both sides must be positive before the aspect is formed, because it is used as a divisor
        // below.
        if (!cam || Screen::width() <= 0 || Screen::height() <= 0) return;
        const float aspect = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
        // The visible width goes with size x aspect, so a narrower window needs a larger size to
        // keep it. At an aspect of 0.45 the size becomes 6.5 x 0.5625 / 0.45 = 8.125, and 8.125 x
        // 0.45 equals 6.5 x 0.5625. For windows wider than 540 x 960 the second value is the
        // smaller one, and the size stays at 6.5.
        cam->orthographicSize = std::max(orthographicSize, orthographicSize * (540.0f / 960.0f) / aspect);
    }
};

// The car chooser: a row of the cars far below the arena, drawn by a camera of its own on the
// layer "CharacterSelectionUI", with its own canvas of captions and controls.
void BuildChooser(UIManager& ui, Ref<UIManager> uiRef) {
    LayerMask::SetLayerName(kChooserLayer, "CharacterSelectionUI");
    GameObject& screen = GameObject::Create("CharacterSelection");
    ui.characterSelectionUI = screen;

    GameObject& stage = GameObject::Create("Stage", screen.transform());
    stage.transform().SetPosition({0, -500, 0});
    GameObject& camGo = GameObject::Create("ChooserCamera", screen.transform());
    auto& cam = camGo.AddComponent<Camera>();
    camGo.AddComponent<content::game::CameraAboveStrips>();  // the chosen car shows above the banner
    cam.orthographicSize = 6.5f;
    camGo.AddComponent<FitChooserView>().orthographicSize = cam.orthographicSize;
    cam.cullingMask = 1 << kChooserLayer;
    cam.depth = 5;
    cam.backgroundColor = Color::Hex(0x1B2436);
    camGo.transform().SetPosition({0, -500 + 5, -12});
    camGo.transform().LookAt(Vector3(0, -500 + 1.6f, 1.0f));

    auto& scroller = stage.AddComponent<::game::CharacterScroller>();
    scroller.characterScrollerCamera = cam;
    scroller.characterSpace = 6.0f;
    scroller.moveForwardAmount = 1.5f;
    scroller.minScale = 0.8f;
    scroller.maxScale = 1.25f;
    scroller.originalRotation = {0, 150, 0};
    Ref<::game::CharacterScroller> sref(scroller);

    Canvas& canvas = UiFactory::CreateCanvas("ChooserCanvas", 1, {540, 960}, 0.5f);
    canvas.avoidScreenStrips = true;  // laid out above the banner
    canvas.gameObject().transform().SetParent(&screen.transform(), false);
    Transform& root = canvas.gameObject().transform();
    // The car stands in the middle of the view (a little lower in landscape): the heading and the
    // balance above it, the price and the controls under it in portrait, beside it in landscape.
    const bool wide = Screen::isLandscape();
    Text& heading = Label(root, "Heading", "CHOOSE YOUR CAR", 34, kInk);
    Rt(heading).Place({0.5f, 1}, {0, wide ? -40.0f : -70.0f}, {440, 50});
    Icon(root, "CoinIcon", CoinSprite(), {0, 1}, {24, wide ? -36.0f : -130.0f}, 30);
    Text& total = Label(root, "TotalCoins", "0", 26, kGold, TextAnchor::MiddleLeft);
    Rt(total).Place({0, 1}, {62, wide ? -33.0f : -127.0f}, {150, 36});
    scroller.totalCoins = total;
    Text& index = Label(root, "Index", "1/8", 26, kInk, TextAnchor::MiddleRight);
    Rt(index).Place({1, 1}, {-24, wide ? -33.0f : -127.0f}, {100, 36});
    scroller.selectionIndex = index;

    // Arrows at the sides: more cars lie that way.
    GameObject& arrows = UiFactory::CreateObject(root, "Arrows");
    Rt(arrows).Stretch();
    Text& left = Label(arrows.transform(), "Left", "<", 54, Color(1, 1, 1, 0.55f));
    Rt(left).Place({0, 0.5f}, {10, wide ? 0.0f : 40.0f}, {56, 80});
    left.raycastTarget = false;
    Text& right = Label(arrows.transform(), "Right", ">", 54, Color(1, 1, 1, 0.55f));
    Rt(right).Place({1, 0.5f}, {-10, wide ? 0.0f : 40.0f}, {56, 80});
    right.raycastTarget = false;
    auto& hints = arrows.AddComponent<ChooserArrows>();
    hints.left = left.gameObject();
    hints.right = right.gameObject();

    // The price over the buy control: the coin and the amount side by side, centred together.
    GameObject& priceRow = UiFactory::CreateObject(root, "PriceRow");
    if (wide)
        Rt(priceRow).Place({1, 0.5f}, {-40, 70}, {240, 44});
    else
        Rt(priceRow).Place({0.5f, 0}, {0, 196}, {240, 44});
    auto& priceGroup = priceRow.AddComponent<HorizontalLayoutGroup>();
    priceGroup.spacing = 10;
    priceGroup.childAlignment = TextAnchor::MiddleCenter;
    priceGroup.childControlWidth = priceGroup.childControlHeight = false;
    Image& priceImg = Icon(priceRow.transform(), "PriceImg", CoinSprite(), {0.5f, 0.5f}, {0, 0}, 34);
    scroller.priceImg = priceImg.gameObject();
    Text& price = Label(priceRow.transform(), "Price", "0", 34, kGold, TextAnchor::MiddleLeft);
    price.horizontalOverflow = HorizontalWrapMode::Overflow;
    Rt(price).sizeDelta = {0, 44};
    auto& fit = price.gameObject().AddComponent<ContentSizeFitter>();
    fit.horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    scroller.priceText = price;

    auto chooserButton = [&](const char* name, const char* label, Style style,
                             void (::game::CharacterScroller::*act)()) {
        Button& b = UiFactory::CreateButton(root, name, label);
        if (wide)
            Rt(b).Place({1, 0.5f}, {-20, -10}, {280, 80});
        else
            Rt(b).Place({0.5f, 0}, {0, 104}, {280, 80});
        engine::ui::StyleButton(b, style);
        b.onClick.Add([sref, act] {
            if (auto* s = sref.get(); s && act) (s->*act)();
        });
        return &b.gameObject();
    };
    scroller.selectButon =
        *chooserButton("Select", "SELECT", Style::Primary, &::game::CharacterScroller::SelectCharacter);
    scroller.unlockButton =
        *chooserButton("Unlock", "BUY", Style::Prize, &::game::CharacterScroller::UnlockCharacter);
    // Shown in place of BUY when the coins do not reach: a control that cannot be pressed.
    GameObject* lock = chooserButton("Lock", "NOT ENOUGH COINS", Style::Secondary, nullptr);
    if (auto* b = lock->GetComponent<Button>()) b->interactable = false;
    scroller.lockButton = *lock;
    Button& back = MakeButton(root, "Back", "BACK", Style::Secondary, wide ? Vector2{0, 0} : Vector2{0.5f, 0},
                              wide ? Vector2{24, 24} : Vector2{0, 24}, {200, 64}, uiRef,
                              &UIManager::CloseCharacterSelectionScene);
    BackTo(canvas.gameObject(), {&back.gameObject()});
    screen.SetActive(false);
}

// The coin store: a panel listing the catalogue's packs (shown only), over a backdrop that takes
// the taps. The heading, the rows and CLOSE stack in a column that the panel fits.
void BuildStore(Transform& root, UIManager& ui, Ref<UIManager> uiRef) {
    Image* backdrop = nullptr;
    Image& panel = ModalPanel(root, "Store", {440, 0}, &backdrop);
    ui.storeUI = backdrop->gameObject();
    auto& column = panel.gameObject().AddComponent<VerticalLayoutGroup>();
    column.padding = {20, 20, 24, 24};
    column.spacing = 16;
    column.childAlignment = TextAnchor::UpperCenter;
    column.childControlWidth = column.childControlHeight = false;
    panel.gameObject().AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;

    Text& heading = Label(panel.transform(), "Heading", "COIN STORE", 30, kInk);
    Rt(heading).sizeDelta = {400, 40};
    GameObject& list = UiFactory::CreateObject(panel.transform(), "ProductList");
    Rt(list).sizeDelta = {400, 0};
    auto& rows = list.AddComponent<VerticalLayoutGroup>();
    rows.spacing = 8;
    rows.childControlWidth = rows.childForceExpandWidth = true;
    rows.childControlHeight = false;
    list.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    // A row: the coins on the left, the price control on the right.
    static const auto row = [] {
        auto t = Template::Create("CoinPackRow");
        GameObject& r = t->root();
        r.AddComponent<RectTransform>().sizeDelta = {400, 64};
        Image& bg = r.AddComponent<Image>();
        bg.color = Color(1, 1, 1, 0.05f);
        bg.sprite = UiFactory::RoundedSprite();
        bg.type = Image::Type::Sliced;
        bg.raycastTarget = false;
        Image& coin = UiFactory::CreatePanel(r.transform(), "CoinIcon", Color::white(), false);
        coin.sprite = CoinSprite();
        coin.raycastTarget = false;
        Rt(coin).Place({0, 0.5f}, {16, 0}, {30, 30});
        Text& value =
            UiFactory::CreateText(r.transform(), "CoinValue", "0", 30, kGold, TextAnchor::MiddleLeft);
        value.fontStyle = FontStyle::Bold;
        Rt(value).Place({0, 0.5f}, {56, 0}, {170, 44});
        Button& b = UiFactory::CreateButton(r.transform(), "Button", "");
        Rt(b).Place({1, 0.5f}, {-10, 0}, {150, 50});
        engine::ui::StyleButton(b, Style::Primary);
        if (auto* old = b.gameObject().GetComponentInChildren<Text>()) old->gameObject().name = "PriceString";
        return t;
    }();
    auto& store = backdrop->gameObject().AddComponent<::game::StoreUIController>();
    store.coinPackPrefab = row;
    store.productList = list;
    Button& storeClose = MakeButton(panel.transform(), "Close", "CLOSE", Style::Secondary, {0.5f, 0.5f}, {0, 0}, {200, 56}, uiRef,
                                    &UIManager::HideStoreUI);
    BackTo(backdrop->gameObject(), {&storeClose.gameObject()});
}

// The message a share would carry, under the share screen's heading.
class ShareCaption : public ComponentT<ShareCaption> {
  public:
    Ref<::game::ShareUIController> share;
    Ref<Text> text;
    void RemapReferences(const CloneMap& map) override { map.RemapAll(share, text); }

  protected:
    void Update() override {
        // The message is asked for again in each update, so a change in what the controller would
        // share shows at once. The component sits on the share screen itself and so rests while
        // that screen is hidden.
        if (auto* s = share.get())
            if (auto* t = text.get()) t->SetText(s->ConstructShareMessage());
    }
};

// The share screen: the picture of the wreck framed in the middle, the format switch and the
// share and close controls under it (beside it in landscape).
void BuildShareScreen(Transform& root, UIManager& ui, Ref<UIManager> uiRef) {
    const bool landscape = Screen::isLandscape();
    Image& screen = UiFactory::CreatePanel(root, "Share", Color(0.03f, 0.04f, 0.08f, 0.97f), false);
    Rt(screen).Stretch();
    ui.shareUI = screen.gameObject();
    Transform& st = screen.transform();

    Text& heading = Label(st, "Heading", "SHARE YOUR RUN", 32, kInk);
    Rt(heading).Place({0.5f, 1}, {0, landscape ? -38.0f : -62.0f}, {520, 44});
    Text& message = Label(st, "Message", "", 18, kGold, TextAnchor::MiddleCenter, false);
    Rt(message).Place({0.5f, 1}, {0, landscape ? -78.0f : -102.0f}, {520, 28});

    // The container: its width follows the screen's, its height is fitted to the picture.
    GameObject& container = UiFactory::CreateObject(st, "Container");
    RectTransform& crt = Rt(container);
    // Landscape: the height between the message and the bottom edge, the width fitted to it.
    // Portrait: centred in the band between the heading (110 units) and the toolbar (206), the
    // height fitted to the width.
    if (landscape) {
        crt.SetAnchors({0.05f, 0.05f}, {0.61f, 0.75f});
    } else {
        // As wide as the band's height allows for a picture of the window's shape (a tablet's is
        // short), with room for a banner.
        const float scale = screen.gameObject().GetComponentInParent<Canvas>()
                                ? screen.gameObject().GetComponentInParent<Canvas>()->ScaleFor(Screen::width(), Screen::height())
                                : 1.0f;
        const float wUnits = Screen::width() / scale, hUnits = Screen::height() / scale;
        const float aspect = static_cast<float>(Screen::height()) / static_cast<float>(Screen::width());
        const float frac = std::clamp((hUnits - 440.0f) / (aspect * wUnits), 0.3f, 0.56f);
        crt.SetAnchors({0.5f - frac / 2, 0.5f}, {0.5f + frac / 2, 0.5f});
    }
    crt.pivot = {0.5f, 0.5f};
    crt.anchoredPosition = {0, landscape ? 0.0f : 48.0f};
    crt.sizeDelta = {0, landscape ? 0.0f : 400.0f};
    Image& frame = UiFactory::CreatePanel(container.transform(), "Frame", kInk);
    Rt(frame).Stretch(-6, -6, -6, -6);
    Image& backing = UiFactory::CreatePanel(container.transform(), "Backing", Color::Hex(0x1B2436), false);
    Rt(backing).Stretch();
    Image& picture = UiFactory::CreatePanel(container.transform(), "StaticImage", Color::white(), false);
    Rt(picture).Place({0.5f, 0.5f}, {0, 0}, {100, 100});
    picture.raycastTarget = false;
    Image& clip = UiFactory::CreatePanel(container.transform(), "ClipPlayer", Color::Hex(0x0E1320), false);
    Rt(clip).Place({0.5f, 0.5f}, {0, 0}, {100, 100});
    Text& noImage =
        Label(container.transform(), "NoImageMsg", "NO PICTURE YET\nwreck the car to take one", 22, kInk);
    Rt(noImage).Stretch(16, 16, 16, 16);
    Text& noClip = Label(container.transform(), "NoClipMsg",
                         "NO CLIP RECORDED\nthis game shares pictures only", 22, kInk);
    Rt(noClip).Stretch(16, 16, 16, 16);
    Text& logo1 = Label(container.transform(), "Logo", "VANTO", 20, Color(1, 1, 1, 0.8f));
    Rt(logo1).Place({0, 1}, {60, -20}, {110, 28});
    Text& logo2 = Label(container.transform(), "Logo2", "QUORVIX", 16, Color(1, 1, 1, 0.8f));
    Rt(logo2).Place({1, 0}, {-60, 18}, {110, 24});

    Image& modal = UiFactory::CreatePanel(st, "Modal", Color(0, 0, 0, 0.6f), false);
    Rt(modal).Stretch();

    auto& share = screen.gameObject().AddComponent<::game::ShareUIController>();
    Ref<::game::ShareUIController> shareRef(share);
    ui.shareUIController = share;

    GameObject& toolbar = UiFactory::CreateObject(st, "Toolbar");
    if (landscape)
        Rt(toolbar).Place({1, 0.45f}, {-36, 0}, {300, 190});
    else
        Rt(toolbar).Place({0.5f, 0}, {0, 16}, {460, 190});
    Transform& tb = toolbar.transform();
    Text& formatCaption = Label(tb, "Format", "FORMAT", 16, Color(1, 1, 1, 0.7f));
    Rt(formatCaption).Place({0.5f, 1}, {0, -8}, {200, 20});
    Button& png = ActionButton(tb, "PNG", "PICTURE", Style::Primary, {0.5f, 1}, {-70, -34}, {130, 46}, [shareRef] {
        if (auto* s = shareRef.get(); s && s->ImageType != ::game::ImageFormat::PNG) s->SwitchFormat();
    });
    Button& gif = ActionButton(tb, "GIF", "CLIP", Style::Primary, {0.5f, 1}, {70, -34}, {130, 46}, [shareRef] {
        if (auto* s = shareRef.get(); s && s->ImageType != ::game::ImageFormat::GIF) s->SwitchFormat();
    });
    // A pair that shows its choice: the chosen format in the accent, the other in the outline's colour.
    for (Button* b : {&png, &gif})
        if (auto* p = b->gameObject().GetComponent<PrimaryAction>()) DestroyImmediate(*p);
    ActionButton(tb, "ShareButton", "SHARE", Style::Primary, {0.5f, 0}, {-72, 14}, {136, 64}, [shareRef] {
        if (auto* s = shareRef.get()) s->Share();
    });
    Button& shareClose =
        MakeButton(tb, "Close", "CLOSE", Style::Secondary, {0.5f, 0}, {72, 14}, {136, 64}, uiRef, &UIManager::HideShareUI);
    BackTo(screen.gameObject(), {&shareClose.gameObject()});

    Text& status = Label(st, "Statusbar", "PREPARING...", 20, kInk);
    Rt(status).Place({0.5f, 0}, {0, 24}, {400, 30});

    share.container = container;
    share.modal = modal.gameObject();
    share.staticImage = picture;
    share.noImageMsg = noImage.gameObject();
    share.clipPlayer = clip.gameObject();
    share.noClipMsg = noClip.gameObject();
    share.toolbar = toolbar;
    share.statusbar = status.gameObject();
    share.gifButton = gif.gameObject();
    share.pngButton = png.gameObject();
    share.logo1 = logo1.gameObject();
    share.logo2 = logo2.gameObject();
    share.buttonEnableColor = palette::kAccent;
    share.buttonDisableColor = palette::kOutline;

    auto& caption = screen.gameObject().AddComponent<ShareCaption>();
    caption.share = share;
    caption.text = message;
}

// The revival offer: the time left as a number and a bar, continue for coins, or end the run.
void BuildRevivalScreen(Transform& root, UIManager& ui) {
    Image& screen = UiFactory::CreatePanel(root, "Revival", Color(0.02f, 0.03f, 0.06f, 0.78f), false);
    Rt(screen).Stretch();
    ui.revivalUI = screen.gameObject();
    auto& revival = screen.gameObject().AddComponent<::game::RevivalUIController>();
    Ref<::game::RevivalUIController> rref(revival);

    Image& card = UiFactory::CreatePanel(screen.transform(), "Card", Color(0.08f, 0.10f, 0.16f, 0.97f));
    Rt(card).Place({0.5f, 0.5f}, {0, 0}, {440, 500});
    card.gameObject().AddComponent<ScaleToFit>();
    Transform& ct = card.transform();
    Label(ct, "Heading", "WRECKED!", 40, kRed)
        .gameObject()
        .GetComponent<RectTransform>()
        ->Place({0.5f, 1}, {0, -28}, {400, 48});
    Label(ct, "Question", "KEEP THIS RUN GOING?", 20, Color(1, 1, 1, 0.75f))
        .gameObject()
        .GetComponent<RectTransform>()
        ->Place({0.5f, 1}, {0, -80}, {400, 26});
    Image& ring = UiFactory::CreatePanel(ct, "Ring", kGold, false);
    ring.sprite = UiFactory::CircleSprite();
    Rt(ring).Place({0.5f, 1}, {0, -120}, {104, 104});
    Image& disc = UiFactory::CreatePanel(ring.transform(), "Disc", Color::Hex(0x1B2436), false);
    disc.sprite = UiFactory::CircleSprite();
    Rt(disc).Place({0.5f, 0.5f}, {0, 0}, {90, 90});
    Text& count = Label(disc.transform(), "Count", "5", 52, kGold);
    Rt(count).Stretch();
    revival.countdownText = count;
    Image& bar = UiFactory::CreateProgressBar(ct, "TimeLeft", 1);
    if (auto* barRt = bar.transform().parent()->gameObject().GetComponent<RectTransform>())
        barRt->Place({0.5f, 1}, {0, -240}, {320, 16});
    bar.color = kGold;
    revival.countdownBar = bar;

    Button& cont = ActionButton(ct, "Continue", "CONTINUE", Style::Primary, {0.5f, 1}, {0, -280}, {340, 84}, [rref] {
        if (auto* r = rref.get()) r->Continue();
    });
    if (auto* t = cont.gameObject().GetComponentInChildren<Text>()) {
        t->alignment = TextAnchor::MiddleLeft;
        Rt(*t).Stretch(28, 0, 120, 0);  // the price and its coin on the right
    }
    Image& coin = UiFactory::CreatePanel(cont.transform(), "CoinIcon", Color::white(), false);
    coin.sprite = CoinSprite();
    coin.raycastTarget = false;
    Rt(coin).Place({1, 0.5f}, {-84, 0}, {30, 30});
    Text& price = Label(cont.transform(), "Price", "20", 30, kInk, TextAnchor::MiddleLeft);
    price.raycastTarget = false;
    Rt(price).Place({1, 0.5f}, {-26, 0}, {50, 40});
    revival.priceText = price;
    revival.continueButton = cont.gameObject();
    Text& balance = Label(ct, "Balance", "YOU HAVE 0", 18, Color(1, 1, 1, 0.7f));
    Rt(balance).Place({0.5f, 1}, {0, -376}, {360, 24});
    revival.balanceText = balance;
    Button& no = ActionButton(ct, "NoThanks", "NO THANKS", Style::Secondary, {0.5f, 1}, {0, -414},
                              {220, 50}, [rref] {
                                  if (auto* r = rref.get()) r->NoThanks();
                              });
    BackTo(screen.gameObject(), {&no.gameObject()});
}

// Settings the game scene carries for services the platform runs in this game.
void AddServiceSettings(GameObject& go) {
    go.AddComponent<::game::RatingRequester>();
    go.AddComponent<::game::ScoreReporter>();
    go.AddComponent<::game::AchievementUnlocker>().achievements = {
        {"Getaway", 100}, {"Outrunner", 500}, {"Untouchable", 1000}};
    go.AddComponent<::game::AndroidBackButtonHandler>();
}

// Drives the game scene to one screen for a screenshot (StageScreen).
class ScreenStaging : public ComponentT<ScreenStaging> {
  public:
    // One of the names in StagedScreens. Update works as a small state machine on it: it looks at
    // the game's state each frame, does the next step that is due, and stops once done_ is set.
    std::string screen;

  protected:
    // The drag along the chooser goes in before the frame's updates, as a player's would.
    void FixedUpdate() override {
        // Each physics step moves the pointer by one step of the drag, so the drag's length
        // follows simulated time and not the frame rate.
        if (dragging_) DragStep();
    }
    void Update() override {
        if (done_) return;
        ::game::GameManager* gm = ::game::GameManager::Instance();
        UIManager* ui = FindObjectOfType<UIManager>();
        // Waits until the managers and the player's object exist. Time is counted from then on, so
        // the delays below do not depend on how long the scene takes to get there.
        if (!gm || !ui || !gm->PlayerObject()) return;
        t_ += Time::deltaTime();
        if (screen == "start") {
            done_ = true;
            return;
        }
        if (screen == "settings" || screen == "store") {
            if (screen == "settings") ui->ShowSettingsUI(); else ui->ShowStoreUI();
            done_ = true;
            return;
        }
        if (screen == "reward") {
            if (t_ > 0.2f) {
                ui->GrabDailyReward();
                done_ = true;
            }
            return;
        }
        // Searching with rfind from position 0 is a prefix test, so "chooser", "chooser-priced"
        // and "chooser-locked" all go this way.
        if (screen.rfind("chooser", 0) == 0) {
            StageChooser(*ui);
            return;
        }
        // Before the run starts, the balance is raised until it can pay for the offer. With a
        // price of 20 and 5 coins held, 20 + 37 - 5 = 52 are added, which makes 57; the condition
        // is then false and nothing is added again. A larger balance is left alone.
        if (screen == "revival" && gm->State() == ::game::GameState::Prepare) {
            auto* coins = ::game::CoinManager::Instance();
            auto* offer = ::game::RevivalUIController::Instance();
            if (coins && offer && coins->Coins() < offer->revivalPrice + 37)
                coins->AddCoins(offer->revivalPrice + 37 - coins->Coins());
        }
        // The screens that come after a wreck share this path: start the run after 0.2 seconds,
        // then wreck the car once 5 seconds have passed. Both times count from the start of the
        // staging, so the car drives for about 4.8 seconds.
        if (gm->State() == ::game::GameState::Prepare && t_ > 0.2f) gm->StartGame();
        if (gm->State() == ::game::GameState::Playing && t_ > 5.0f)
            if (auto* car = gm->PlayerObject()->GetComponent<::game::PlayerController>())
                car->TakeDamage(car->currentHealth);
        if (screen == "revival" && gm->State() == ::game::GameState::PreGameOver) done_ = true;
        if (screen == "share" || screen == "gameover") {
            // Turning the offer down moves the run on from the state before game over; without
            // this the staging would sit at the offer until that ends by itself.
            if (gm->State() == ::game::GameState::PreGameOver)
                if (auto* offer = ::game::RevivalUIController::Instance()) offer->NoThanks();
            auto* sharer = ::game::ScreenshotSharer::Instance();
            // Three things must hold before the screen counts as reached: the run is over, the
            // menu buttons are back, and at least one picture has been captured. Without the last,
            // the share screen could open with no picture to show.
            if (gm->State() == ::game::GameState::GameOver && ui->menuButtons &&
                ui->menuButtons->activeSelf() && sharer && sharer->captureCount() > 0) {
                if (screen == "share") ui->ShowShareUI();
                done_ = true;
            }
        }
    }

  private:
    // The chooser, then for a priced or a locked car a drag along the row to that car (a
    // balance that buys it, or none).
    void StageChooser(UIManager& ui) {
        // The first call opens the chooser and restarts the clock, so the half second below is
        // counted from the opening. The frame in between lets the chooser come up before anything
        // is dragged.
        if (!opened_) {
            ui.ShowCharacterSelectionScene();
            opened_ = true;
            t_ = 0;
            return;
        }
        // The index of the car to drag to. 0 means the chooser is wanted as it opens, and the
        // staging ends without a drag.
        const int target = screen == "chooser-priced" ? 2 : screen == "chooser-locked" ? 7 : 0;
        auto* s = ::game::CharacterScroller::Instance();
        auto* coins = ::game::CoinManager::Instance();
        if (target == 0 || !s || !coins || t_ < 0.5f) {
            if (target == 0) done_ = true;
            return;
        }
        if (!dragging_) {
            // Adds the difference, which may be negative, to reach an exact balance. Holding 300,
            // the priced car gets 2000 - 300 = 1700 more, and the locked car gets -300, which
            // leaves 0. The dragging_ flag keeps this from running a second time.
            coins->AddCoins((target == 2 ? 2000 : 0) - coins->Coins());
            // The row moves a tenth of scrollSpeedFactor units per pixel dragged.
            distance_ = static_cast<float>(target) * s->characterSpace * 10 / s->scrollSpeedFactor;
            dragging_ = true;
        }
    }
    void DragStep() {
        // The drag takes 32 calls: frame 0 presses at the start point, frames 1 to 30 move left in
        // equal parts, and frame 31 releases.
        constexpr int kSteps = 30;
        const Vector2 from{Screen::width() * 0.5f, Screen::height() * 0.55f};
        // The min holds the pointer at its last position for the release, so letting go does not
        // move the row any further. Dragging left brings in the cars further along the row.
        const Vector2 at = from - Vector2(distance_ * static_cast<float>(std::min(frame_, kSteps)) / kSteps, 0);
        Input::SimulatePointer(at, frame_ <= kSteps);
        // With frame_ at 30 this gives 31, which is not above 31, so one more call follows to
        // release the pointer. After that call the value is 32, and both flags change together so
        // that Update cannot begin a second drag.
        if (++frame_ > kSteps + 1) dragging_ = false, done_ = true;
    }

    float t_ = 0, distance_ = 0;
    bool done_ = false, opened_ = false, dragging_ = false;
    int frame_ = 0;
};

// Places what a run shows (the score, game over, its buttons and the menu row) for the window's
// shape: made with the scene, and again when the phone turns during a run.
void LayOutRunScreens(Transform& root, bool wide) {
    const auto rt = [&root](std::string_view path) -> RectTransform* {
        Transform* t = root.Find(path);
        return t ? t->gameObject().GetComponent<RectTransform>() : nullptr;
    };
    if (auto* r = rt("Score")) r->anchoredPosition = {0, wide ? -18.0f : -110.0f};
    // In portrait the caption sits under the score and the heading under the caption.
    if (auto* r = rt("GameOver/Heading")) r->anchoredPosition = {0, wide ? -150.0f : -248.0f};
    if (auto* r = rt("GameOver/ScoreCaption")) r->anchoredPosition = {0, wide ? -118.0f : -210.0f};
    // The game-over buttons take PLAY's place; SHARE goes under them (beside them in landscape).
    for (const char* name : {"Restart", "MainMenu"})
        if (auto* r = rt(name)) r->anchoredPosition = wide ? Vector2{-130, 110} : Vector2{0, 268};
    if (auto* r = rt("ShareRun")) r->anchoredPosition = wide ? Vector2{180, 122} : Vector2{0, 176};
    if (auto* r = rt("NewBest")) r->anchoredPosition = {0, wide ? -214.0f : -320.0f};

    // The menu row: in portrait the tournaments control is a row of its own above it, in landscape
    // the row's fourth and widest button (the longest label), with a gap for the car.
    if (auto* r = rt("MenuButtons")) r->sizeDelta = {wide ? -96.0f : -32.0f, 60};
    if (Transform* gap = root.Find("MenuButtons/Gap")) gap->gameObject().SetActive(wide);
    if (auto* r = rt("MenuButtons/Tournaments")) {
        auto* le = r->gameObject().GetComponent<LayoutElement>();
        if (le) le->ignoreLayout = !wide, le->flexibleWidth = 1.6f;
        if (!wide) r->Place({0.5f, 1}, {0, 72}, {330, 60});
    }
}

}  // namespace

void BuildGameScreens() {
    GameObject::Create("EventSystem").AddComponent<EventSystem>();
    auto& uiGo = GameObject::Create("UIManager");
    UIManager& ui = uiGo.AddComponent<UIManager>();
    Ref<UIManager> uiRef(ui);

    Canvas& canvas = UiFactory::CreateCanvas("MainCanvas", 0, {540, 960}, 0.5f);
    canvas.avoidScreenStrips = true;  // laid out above the banner
    Transform& root = canvas.gameObject().transform();
    ui.mainCanvas = canvas.gameObject();

    // The screens adapt to the window's shape: portrait puts the controls in a column under the
    // title and the car (which the camera keeps a little below the middle), landscape beside the
    // car and along the bottom edge.
    const bool wide = Screen::isLandscape();
    canvas.gameObject().AddComponent<FollowTurns>().builtWide = wide;

    // Header: coins on the left with the hearts under them, the best score on the right, both
    // 24 units from their edge.
    GameObject& header = UiFactory::CreateObject(root, "Header");
    Rt(header).SetAnchors({0, 1}, {1, 1});
    Rt(header).pivot = {0.5f, 1};
    Rt(header).anchoredPosition = {0, 0};
    Rt(header).sizeDelta = {0, 120};
    ui.header = header;
    Icon(header.transform(), "CoinIcon", CoinSprite(), {0, 1}, {24, -22}, 34);
    Text& coins = Label(header.transform(), "Coins", "0", 28, kGold, TextAnchor::MiddleLeft);
    Rt(coins).Place({0, 1}, {66, -19}, {160, 40});
    ui.coinText = coins;
    ShadowFor(header.transform(), coins, {2, -2});
    Text& best = Label(header.transform(), "Best", "0", 28, kInk, TextAnchor::MiddleRight);
    Rt(best).Place({1, 1}, {-24, -19}, {200, 40});
    ui.bestScore = best;
    ShadowFor(header.transform(), best, {2, -2});
    Text& bestCaption =
        Label(header.transform(), "BestCaption", "BEST", 16, Color(1, 1, 1, 0.75f), TextAnchor::MiddleRight);
    Rt(bestCaption).Place({1, 1}, {-24, -60}, {200, 24});
    for (int i = 0; i < 2; ++i) {
        Image& heart = Icon(header.transform(), "Heart", HeartSprite(), {0, 1}, {24.0f + 38.0f * i, -66}, 32);
        ui.hearts.emplace_back(heart.gameObject());
    }

    // The score, over the top of the play area (the car drives below it), with a shadow so that
    // it reads on every ground.
    Text& score = Label(root, "Score", "0", 84, kInk);
    Rt(score).Place({0.5f, 1}, {0, -110}, {360, 100});
    auto& anim = score.gameObject().AddComponent<Animator>();
    anim.AddState(AnimationClip::Hold("Idle"));
    anim.AddState(AnimationClip::ScalePulse("NewScore", 1.18f, 0.25f), "Idle");
    anim.SetDefaultState("Idle");
    ui.score = score;
    ShadowFor(root, score, {3, -4});

    // Game over: a heading and a caption over the score, while either game-over button shows.
    GameObject& over = UiFactory::CreateObject(root, "GameOver");
    Rt(over).Stretch();
    Text& overHeading = Label(over.transform(), "Heading", "GAME OVER", 46, kRed);
    Rt(overHeading).Place({0.5f, 1}, {0, -248}, {440, 60});
    Text& scoreCaption = Label(over.transform(), "ScoreCaption", "SCORE", 18, Color(1, 1, 1, 0.75f));
    Rt(scoreCaption).Place({0.5f, 1}, {0, -210}, {200, 26});

    Text& title = Label(root, "Title", "VANTO", 96, kInk);
    Rt(title).Place({0.5f, 1}, {0, wide ? -70.0f : -150.0f}, {440, 116});
    Text& subtitle = Label(title.transform(), "Subtitle", "OUTRUN  ·  OUTTURN  ·  OUTLAST", 20, kGold);
    Rt(subtitle).Place({0.5f, 0}, {0, -30}, {440, 30});
    ui.title = title.gameObject();

    // PLAY: between the title and the car in portrait, left of the car in landscape. The
    // game-over buttons take the same place; SHARE goes under them (beside them in landscape).
    const Vector2 playAnchor = wide ? Vector2{0.5f, 0.39f} : Vector2{0.5f, 0.56f};
    const Vector2 playPos = wide ? Vector2{-250, 0} : Vector2{0, 0};
    ui.playBtn = MakeButton(root, "Play", "PLAY", Style::Main, playAnchor, playPos, {300, 100}, uiRef,
                            &UIManager::StartGame)
                     .gameObject();
    ui.restartBtn = MakeButton(root, "Restart", "PLAY AGAIN", Style::Primary, {0.5f, 0}, {0, 268}, {300, 88}, uiRef,
                               &UIManager::RestartGame)
                        .gameObject();
    ui.toMainMenuBtn = MakeButton(root, "MainMenu", "MAIN MENU", Style::Secondary, {0.5f, 0}, {0, 268}, {300, 88},
                                  uiRef, &UIManager::GotoMainScreen)
                           .gameObject();
    auto& overShown = root.gameObject().AddComponent<ShowWithAny>();
    overShown.any = {ui.restartBtn, ui.toMainMenuBtn};
    overShown.target = over;
    over.AddComponent<BackToMenu>().ui = uiRef;
    ui.playBtn->AddComponent<content::game::QuitOnBack>();
    over.SetActive(false);

    // The daily reward: under the car in portrait, right of it in landscape.
    Button& daily = MakeButton(root, "DailyReward", "GRAB YOUR REWARD!", Style::Prize,
                               wide ? Vector2{0.5f, 0.39f} : Vector2{0.5f, 0}, wide ? Vector2{250, 0} : Vector2{0, 168},
                               {340, 64}, uiRef, &UIManager::GrabDailyReward);
    ui.dailyRewardBtn = daily.gameObject();
    ui.dailyRewardBtnText = daily.gameObject().GetComponentInChildren<Text>();
    ui.dailyRewardBtnText->fontSize = 22;
    auto& dailyAnim = daily.gameObject().AddComponent<Animator>();
    dailyAnim.AddState(AnimationClip::Hold("Off"));
    dailyAnim.AddState(AnimationClip::ScalePulse("On", 1.06f, 0.8f, true));
    dailyAnim.AddTransition("activate", "On", "Off");
    dailyAnim.AddTransition("deactivate", "Off", "On");
    dailyAnim.SetDefaultState("Off");

    // The menu row along the bottom edge, its buttons sharing the width; in portrait the
    // tournaments control is a row of its own above it, in landscape the row's fourth button.
    GameObject& menu = UiFactory::CreateObject(root, "MenuButtons");
    Rt(menu).SetAnchors({0, 0}, {1, 0});
    Rt(menu).pivot = {0.5f, 0};
    Rt(menu).anchoredPosition = {0, 24};
    Rt(menu).sizeDelta = {-32, 60};
    ui.menuButtons = menu;
    auto& rowGroup = menu.AddComponent<HorizontalLayoutGroup>();
    rowGroup.spacing = 10;
    rowGroup.childForceExpandWidth = true;
    rowGroup.childForceExpandHeight = true;
    const auto rowButton = [&](const char* name, const char* label, Style style, void (UIManager::*act)()) {
        Button& b = MakeButton(menu.transform(), name, label, style, {0.5f, 0.5f}, {0, 0}, {10, 60}, uiRef, act);
        auto& le = b.gameObject().AddComponent<LayoutElement>();
        le.minWidth = 0, le.preferredWidth = 0, le.flexibleWidth = 1;
        return &b;
    };
    rowButton("Settings", "SETTINGS", Style::Secondary, &UIManager::ShowSettingsUI);
    rowButton("Cars", "CARS", Style::Secondary, &UIManager::ShowCharacterSelectionScene);
    // Landscape only: the car stands in the middle of the window, the row leaves it a gap.
    GameObject& gap = UiFactory::CreateObject(menu.transform(), "Gap");
    auto& gapSize = gap.AddComponent<LayoutElement>();
    gapSize.minWidth = gapSize.preferredWidth = 110, gapSize.flexibleWidth = 0;
    rowButton("Store", "STORE", Style::Secondary, &UIManager::ShowStoreUI);
    rowButton("Tournaments", "TOURNAMENTS", Style::Primary, &UIManager::OpenQuorvix);

    ui.shareBtn = MakeButton(root, "ShareRun", "SHARE", Style::Secondary, {0.5f, 0}, {0, 176}, {220, 64}, uiRef,
                             &UIManager::ShowShareUI)
                      .gameObject();

    Text& newBest = Label(root, "NewBest", "NEW BEST!", 34, kGold);
    Rt(newBest).Place({0.5f, 1}, {0, -320}, {400, 50});
    ui.newBestScore = newBest.gameObject();
    LayOutRunScreens(root, wide);

    // The start of a run: the countdown's seconds over the road ahead of the car and, on a new
    // player's first run, the controls: each half of the screen with what holding it does. Drawn
    // only: taps go through to the steering.
    GameObject& runStart = UiFactory::CreateObject(root, "RunStart");
    Rt(runStart).Stretch();
    auto& cue = runStart.AddComponent<::game::RunStartCue>();
    GameObject& hint = UiFactory::CreateObject(runStart.transform(), "Controls");
    Rt(hint).Stretch();
    for (int side = 0; side < 2; ++side) {
        Image& half = UiFactory::CreatePanel(hint.transform(), side == 0 ? "Left" : "Right", Color(1, 1, 1, 0.07f), false);
        half.raycastTarget = false;
        Rt(half).SetAnchors({side * 0.5f, 0.56f}, {side * 0.5f + 0.5f, 0.8f});  // above the car
        Rt(half).sizeDelta = {-12, 0};
        // Towards the outer edge, clear of the countdown's number in the middle.
        const float out = side == 0 ? -28.0f : 28.0f;
        Text& arrow = Label(half.transform(), "Arrow", side == 0 ? "<" : ">", 64, kInk);
        arrow.raycastTarget = false;
        Rt(arrow).Place({0.5f, 0.5f}, {out, 30}, {120, 80});
        Text& what = Label(half.transform(), "Caption", side == 0 ? "HOLD TO TURN LEFT" : "HOLD TO TURN RIGHT", 20, kInk);
        what.raycastTarget = false;
        Rt(what).Place({0.5f, 0.5f}, {out, -36}, {180, 30});
        what.gameObject().AddComponent<FitTextToWidth>();
    }
    Text& seconds = Label(runStart.transform(), "Count", "3", 110, kGold);
    seconds.raycastTarget = false;
    // Between the score and the car, over the controls' middle line.
    Rt(seconds).Place({0.5f, 0.68f}, {0, 0}, {200, 130});
    ShadowFor(runStart.transform(), seconds, {3, -4});
    cue.count = seconds;
    cue.controls = hint;

    // Settings: the two toggles one under the other and CLOSE, on a panel over a backdrop.
    Image* settingsBackdrop = nullptr;
    Image& settings = ModalPanel(root, "Settings", {420, 340}, &settingsBackdrop);
    ui.settingsUI = settingsBackdrop->gameObject();
    Transform& st = settings.transform();
    Label(st, "Heading", "SETTINGS", 30, kInk)
        .gameObject()
        .GetComponent<RectTransform>()
        ->Place({0.5f, 1}, {0, -24}, {380, 40});
    const auto toggle = [&](const char* name, const char* label, Style style, float y,
                            void (UIManager::*act)()) -> GameObject& {
        GameObject& b = MakeButton(st, name, label, style, {0.5f, 1}, {0, y}, {300, 64}, uiRef, act).gameObject();
        if (auto* p = b.GetComponent<PrimaryAction>()) DestroyImmediate(*p);  // a setting, not the panel's action
        return b;
    };
    ui.soundOnBtn = toggle("SoundOn", "SOUND: ON", Style::Primary, -84, &UIManager::ToggleSound);
    ui.soundOffBtn = toggle("SoundOff", "SOUND: OFF", Style::Danger, -84, &UIManager::ToggleSound);
    ui.musicOnBtn = toggle("MusicOn", "MUSIC: ON", Style::Primary, -164, &UIManager::ToggleMusic);
    ui.musicOffBtn = toggle("MusicOff", "MUSIC: OFF", Style::Danger, -164, &UIManager::ToggleMusic);
    Button& settingsClose =
        MakeButton(st, "Close", "CLOSE", Style::Secondary, {0.5f, 0}, {0, 24}, {200, 56}, uiRef, &UIManager::HideSettingsUI);
    BackTo(settingsBackdrop->gameObject(), {&settingsClose.gameObject()});

    // Reward screen.
    // Nearly opaque: the start screen's controls must not show through as if they could be used.
    Image& reward = UiFactory::CreatePanel(root, "Reward", Color(0.02f, 0.03f, 0.06f, 0.97f), false);
    Rt(reward).Stretch();
    ui.rewardUI = reward.gameObject();
    auto& rc = reward.gameObject().AddComponent<::game::RewardUIController>();
    Image& sunburst =
        UiFactory::CreatePanel(reward.transform(), "Sunburst", Color(1, 0.85f, 0.2f, 0.25f), false);
    sunburst.sprite = UiFactory::CircleSprite();
    // In landscape (short, and shorter above a banner) the picture rises and OK sits at the bottom.
    const float picY = wide ? 90.0f : 60.0f;
    Rt(sunburst).Place({0.5f, 0.5f}, {0, picY}, wide ? Vector2{340, 340} : Vector2{460, 460});
    rc.sunburst = sunburst.gameObject();
    Image& gift = UiFactory::CreatePanel(reward.transform(), "GiftBox", Color::Hex(0xE63946));
    Rt(gift).Place({0.5f, 0.5f}, {0, picY}, {150, 150});
    Image& ribbon = UiFactory::CreatePanel(gift.transform(), "Ribbon", kGold, false);
    Rt(ribbon).Place({0.5f, 0.5f}, {0, 0}, {30, 150});
    rc.animatedGiftBox = gift.gameObject();
    GameObject& count = UiFactory::CreateObject(reward.transform(), "Count");
    Rt(count).Place({0.5f, 0.5f}, {0, picY}, {400, 140});
    Text& countText = Label(count.transform(), "Value", "", 110, kGold);
    Rt(countText).Stretch();
    auto& countAnim = count.AddComponent<Animator>();
    countAnim.AddState(AnimationClip::Hold("Idle"));
    countAnim.AddState(AnimationClip::ScalePulse("Pop", 1.3f, 0.4f), "Idle");
    countAnim.AddTransition("Reward", "Pop");
    countAnim.SetDefaultState("Idle");
    rc.reward = count;
    rc.rewardText = countText;
    Text& congrats = Label(reward.transform(), "Congrats", "COINS COLLECTED!", 38, kInk);
    Rt(congrats).Place({0.5f, 0.5f}, {0, wide ? -40.0f : -110.0f}, {480, 60});
    rc.congratsText = congrats.gameObject();
    GameObject& rewardOk = MakeButton(reward.transform(), "Close", "OK", Style::Primary,
                                      wide ? Vector2{0.5f, 0} : Vector2{0.5f, 0.5f},
                                      wide ? Vector2{0, 24} : Vector2{0, -200}, {200, 70}, uiRef, &UIManager::HideRewardUI)
                               .gameObject();
    BackTo(reward.gameObject(), {&rewardOk});

    BuildChooser(ui, uiRef);
    BuildStore(root, ui, uiRef);
    BuildRevivalScreen(root, ui);
    BuildShareScreen(root, ui, uiRef);
    AddServiceSettings(uiGo);

    // Screens the controller's reset leaves as the scene has them.
    reward.gameObject().SetActive(false);
    ui.toMainMenuBtn->SetActive(false);
}

// From here until destruction, Prefs works on stores in a temporary directory. The process id in
// its name keeps processes running side by side apart; within one process there should be one such
// object at a time, since a second would clear the first one's directory.
ScratchStores::ScratchStores() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vanto-staging-" + std::to_string(static_cast<long>(getpid())));
    // Clears what an earlier process with the same id may have left, so the staging starts from
    // empty settings. This overload throws if the removal fails.
    fs::remove_all(dir);
    fs::create_directories(dir);
    dir_ = dir.string();
    Prefs::Install(SettingsStore::Open(dir / "settings.db"), ProtectedStore::Open(dir / "secure"));
}

ScratchStores::~ScratchStores() {
    // Prefs has to let go of the stores before their directory is deleted beneath them.
    Prefs::Reset();
    // The error code overload does not throw on a file system error, which matters in a
    // destructor. If the removal fails, the files simply stay behind.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

const std::vector<std::string>& StagedScreens() {
    // Each name needs a matching branch in ScreenStaging::Update. One without a branch would still
    // start a run and wreck the car, but the staging would not come to an end.
    static const std::vector<std::string> names = {"start",          "settings", "store",   "reward",
                                                   "chooser",        "chooser-priced",      "chooser-locked",
                                                   "revival",        "gameover", "share"};
    return names;
}

// Returns false for an unknown name and creates nothing. On true the screen is not there yet: the
// new component works towards it while the caller keeps the frames running.
bool StageScreen(const std::string& screen) {
    const auto& names = StagedScreens();
    if (std::find(names.begin(), names.end(), screen) == names.end()) return false;
    GameObject::Create("ScreenStaging").AddComponent<ScreenStaging>().screen = screen;
    return true;
}

}  // namespace content::game
