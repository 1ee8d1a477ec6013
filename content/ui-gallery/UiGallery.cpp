/*
 * Builds a single scene that shows the toolkit's widgets in fixed looks and values. The registered
 * scene callback and the direct call both run the same Build, which stacks headings, rows and
 * widgets in one vertical column and then adds a second canvas for the toast. Small helpers give
 * each row or widget the height that the column reads. Two pieces act after Build returns: the
 * SHOW button's handler, which reaches its widgets through Ref handles, and a component that sets
 * the focus in its Start.
 */
#include "content/ui-gallery/UiGallery.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiFactory.h"

namespace content {
namespace {

using namespace engine;
using namespace engine::ui;

// A small texture with four tiles; sprites are cut from its regions.
std::shared_ptr<render::Texture> TileSheet() {
    // The pixel buffer is addressed as four bytes per pixel, row after row, so pixel (x, y) starts
    // at byte (y * 64 + x) * 4.
    auto tex = std::make_shared<render::Texture>(64, 64);
    tex->name = "gallery-tiles";
    auto& px = tex->MutablePixels();
    // Packed as 0xRRGGBB; the shifts by 16 and 8 below take the red and green bytes out again.
    const uint32_t colours[4] = {0x3D7BFF, 0xFFB020, 0x2BC48A, 0xFF5A6E};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Picks the colour by 32-pixel quadrant, row first: x = 10, y = 40 gives 1 * 2 + 0 =
            // 2, the third colour.
            const uint32_t c = colours[(y / 32) * 2 + x / 32];
            const int lx = x % 32, ly = y % 32;
            // A darker frame two pixels wide, local columns and rows 0, 1, 30 and 31, makes it
            // visible when a sprite's region is cut off by a pixel or two.
            const bool edge = lx < 2 || ly < 2 || lx > 29 || ly > 29;
            // Diagonal bands: lx + ly from 0 to 3 gives 0, full brightness; 4 to 7 gives 1, the
            // dimmer shade; then it repeats.
            const bool stripe = ((lx + ly) / 4) % 2 == 0;
            const float k = edge ? 0.55f : stripe ? 1.0f : 0.85f;
            uint8_t* p = &px[(static_cast<size_t>(y) * 64 + x) * 4];
            // The factor is at most 1, so the product fits a byte; the cast drops the fraction,
            // for example 0x3D (61) * 0.55 = 33.55 becomes 33.
            p[0] = static_cast<uint8_t>(((c >> 16) & 0xFF) * k);
            p[1] = static_cast<uint8_t>(((c >> 8) & 0xFF) * k);
            p[2] = static_cast<uint8_t>((c & 0xFF) * k);
            p[3] = 255;
        }
    return tex;
}

// Puts the focus on a field once the scene is running (selection needs live components).
class FocusOnStart : public ComponentT<FocusOnStart> {
  public:
    // Has to be set by whoever adds the component; while it is empty, Start leaves the selection
    // alone.
    Ref<GameObject> target;

  protected:
    void Start() override {
        if (EventSystem* es = EventSystem::current(); es && target) es->SetSelectedGameObject(target.get());
    }
};

// Adds a horizontal strip to the column. The group does not control its children's width or
// height, so callers size each child through sizeDelta; the LayoutElement reports the strip's own
// height to the column.
GameObject& Row(Transform& parent, const std::string& name, float height, float spacing = 12) {
    GameObject& row = UiFactory::CreateObject(parent, name);
    auto& g = row.AddComponent<HorizontalLayoutGroup>();
    g.spacing = spacing;
    g.childAlignment = TextAnchor::MiddleLeft;
    g.childControlWidth = false;
    g.childControlHeight = false;
    row.AddComponent<LayoutElement>().preferredHeight = height;
    return row;
}

// For widgets placed straight into the page column, which controls child heights: the preferred
// height has to come from a LayoutElement there, not from sizeDelta as inside a Row.
void Fixed(Component& c, float height) {
    c.gameObject().AddComponent<LayoutElement>().preferredHeight = height;
}

Text& Heading(Transform& parent, const std::string& text) {
    Text& t = UiFactory::CreateText(parent, "Heading", text, 15, UiFactory::theme().mutedText);
    t.fontStyle = FontStyle::Bold;
    t.GetComponent<RectTransform>()->sizeDelta = {480, 20};
    return t;
}

// Creation order is page order, since the column lays its children out in the order they were
// added; moving a block here moves it on the screen.
void Build() {
    const UiTheme& th = UiFactory::theme();
    EventSystem& es = GameObject::Create("EventSystem").AddComponent<EventSystem>();

    Canvas& canvas = UiFactory::CreateCanvas("Gallery", 0, {540, 960}, 0.5f);
    Transform& root = canvas.gameObject().transform();
    Image& bg = UiFactory::CreatePanel(root, "Background", th.background, false);
    bg.GetComponent<RectTransform>()->Stretch();

    GameObject& page = UiFactory::CreateObject(root, "Page");
    page.GetComponent<RectTransform>()->Stretch(24, 16, 24, 20);
    auto& col = page.AddComponent<VerticalLayoutGroup>();
    col.spacing = 10;
    col.childForceExpandWidth = true;
    col.childControlHeight = true;
    Transform& p = page.transform();

    Text& title = UiFactory::CreateText(p, "Title", "Vanto UI toolkit", 30);
    title.fontStyle = FontStyle::Bold;
    // The sample mixes valid tags with broken ones on purpose. The \xFF escape must be followed by
    // a character that is not a hex digit, here the full stop, or the compiler would read a longer
    // escape.
    Text& rich = UiFactory::CreateText(
        p, "RichText",
        "Rich text: <b>bold</b>, <i>italic</i>, <b><i>both</i></b>, <size=28>sized</size>, "
        "<color=#FFB020>amber</color>, <color=#2BC48A80>half green</color>, <color=lightblue>named</color>. "
        "Unknown <br> tags and a stray </b> stay literal; bad bytes show as \xFF.",
        17, th.text, TextAnchor::UpperLeft);
    rich.lineSpacing = 1.1f;

    // Buttons: normal, hovered, pressed and disabled looks.
    Heading(p, "BUTTONS");
    GameObject& buttons = Row(p, "Buttons", 56);
    const char* names[] = {"Play", "Hover", "Pressed", "Disabled"};
    // The looks are produced without a mouse by calling the pointer handlers directly with a
    // default event.
    for (int i = 0; i < 4; ++i) {
        Button& b = UiFactory::CreateButton(buttons.transform(), names[i], names[i]);
        b.GetComponent<RectTransform>()->sizeDelta = {114, 52};
        b.gameObject().GetComponentInChildren<Text>()->fontSize = 18;
        PointerEventData e;
        if (i == 1) b.OnPointerEnter(e);
        // The comma keeps both calls under the one condition: the pointer enters before it
        // presses, as it would in real use.
        if (i == 2) b.OnPointerEnter(e), b.OnPointerDown(e);
        if (i == 3) b.interactable = false;
        // Needed after interactable is set, because that is a plain field and the assignment alone
        // triggers nothing.
        b.ApplyLook();
    }

    Heading(p, "TOGGLES");
    GameObject& toggles = Row(p, "Toggles", 40, 8);
    UiFactory::CreateToggle(toggles.transform(), "Sound", "Sound", true)
        .GetComponent<RectTransform>()
        ->sizeDelta = {150, 40};
    UiFactory::CreateToggle(toggles.transform(), "Music", "Music", false)
        .GetComponent<RectTransform>()
        ->sizeDelta = {150, 40};
    Toggle& locked = UiFactory::CreateToggle(toggles.transform(), "Locked", "Locked", true);
    locked.GetComponent<RectTransform>()->sizeDelta = {150, 40};
    locked.interactable = false;

    Heading(p, "INPUT FIELDS");
    InputField& email =
        UiFactory::CreateInputField(p, "Email", "E-mail address", InputField::ContentType::EmailAddress);
    email.SetTextWithoutNotify("player@vanto.example");
    Fixed(email, 50);
    GameObject& pwRow = Row(p, "PasswordRow", 50, 10);
    InputField& pw = UiFactory::CreateInputField(pwRow.transform(), "Password", "Password",
                                                 InputField::ContentType::Password);
    pw.GetComponent<RectTransform>()->sizeDelta = {370, 50};
    pw.SetTextWithoutNotify("hunter22");
    pw.caretBlinkRate = 0;  // steady caret: the focused look in still pictures
    Button& show = UiFactory::CreateButton(pwRow.transform(), "Show", "SHOW");
    show.GetComponent<RectTransform>()->sizeDelta = {112, 50};
    show.GetComponent<Image>()->color = th.panel;
    // The handler outlives Build and may run after either widget is gone, so it captures Ref
    // handles and tests both, not the local references.
    Ref<InputField> pwRef(&pw);
    Ref<Button> showRef(&show);
    show.onClick.Add([pwRef, showRef] {
        InputField* f = pwRef.get();
        Button* b = showRef.get();
        if (!f || !b) return;
        // Read before the switch, because the new type and the new caption both follow from the
        // old state: a masked field becomes Standard and the button then says HIDE.
        const bool masked = f->contentType == InputField::ContentType::Password;
        f->contentType = masked ? InputField::ContentType::Standard : InputField::ContentType::Password;
        if (Text* label = b->gameObject().GetComponentInChildren<Text>())
            label->SetText(masked ? "HIDE" : "SHOW");
        // contentType is a plain field too, so the shown text has to be refreshed by hand after
        // the change.
        f->ForceLabelUpdate();
    });
    InputField& empty = UiFactory::CreateInputField(p, "Nickname", "Nickname (12 characters)");
    // Keep in step with the "12 characters" in the placeholder above.
    empty.characterLimit = 12;
    Fixed(empty, 50);

    Heading(p, "IMAGES, PROGRESS, ANIMATION");
    GameObject& images = Row(p, "Images", 64, 14);
    // One texture serves the three sprites and the raw image below; each holds a share of it.
    auto sheet = TileSheet();
    for (int i = 0; i < 3; ++i) {
        GameObject& go = UiFactory::CreateObject(images.transform(), "Tile" + std::to_string(i));
        Image& img = go.AddComponent<Image>();
        // The region's corner follows from the index: 0 gives (0, 0), 1 gives (32, 0), 2 gives (0,
        // 32). The fourth tile appears only in the raw image.
        img.sprite = Sprite::Create(
            sheet, {static_cast<float>((i % 2) * 32), static_cast<float>((i / 2) * 32), 32, 32}, {0.5f, 0.5f},
            {}, 0.5f);
        img.SetNativeSize();
    }
    GameObject& raw = UiFactory::CreateObject(images.transform(), "RawTexture");
    raw.GetComponent<RectTransform>()->sizeDelta = {110, 64};
    Image& rawImg = raw.AddComponent<Image>();
    // Shows the whole sheet without a sprite. The sheet is square and its box is 110 by 64, so
    // preserveAspect keeps the tiles from being stretched sideways.
    rawImg.texture = sheet;
    rawImg.preserveAspect = true;
    rawImg.color = Color{1, 1, 1, 0.9f};
    Image& badge = UiFactory::CreatePanel(images.transform(), "NewBadge", th.accent);
    badge.GetComponent<RectTransform>()->sizeDelta = {96, 44};
    Text& badgeText = UiFactory::CreateText(badge.gameObject().transform(), "Text", "NEW!", 20, th.background,
                                            TextAnchor::MiddleCenter);
    badgeText.fontStyle = FontStyle::Bold;
    badgeText.GetComponent<RectTransform>()->Stretch();
    auto& anim = badge.gameObject().AddComponent<Animator>();
    anim.AddState(AnimationClip::ScalePulse("NewScore", 1.12f, 0.8f, true));

    GameObject& progressRow = Row(p, "ProgressRow", 26, 12);
    Image& fill = UiFactory::CreateProgressBar(progressRow.transform(), "Progress", 0.65f);
    // CreateProgressBar returns the inner fill, so the size goes to its parent, the bar itself.
    // The "65%" caption is a separate literal and must be changed together with the 0.65 above.
    fill.gameObject().transform().parent()->gameObject().GetComponent<RectTransform>()->sizeDelta = {380, 22};
    Text& pct = UiFactory::CreateText(progressRow.transform(), "Percent", "65%", 18, th.text);
    pct.GetComponent<RectTransform>()->sizeDelta = {80, 24};

    Heading(p, "SCROLL VIEW");
    ScrollRect& list = UiFactory::CreateScrollView(p, "Leaderboard");
    auto& listSize = list.gameObject().AddComponent<LayoutElement>();
    listSize.preferredHeight = 200;
    listSize.flexibleHeight = 1;  // the rest of the page
    Transform& content = list.content->transform();
    if (auto* g = content.gameObject().GetComponent<VerticalLayoutGroup>()) g->spacing = 6;
    const char* players[] = {"Ava",  "Noah", "Mila", "Liam", "Zoe",  "Ethan", "Iris", "Omar",
                             "Lena", "Theo", "Ruby", "Kai",  "Nora", "Leo",   "Ivy"};
    // The bound must match the number of names in the array.
    for (int i = 0; i < 15; ++i) {
        // Row 2, the third player, gets the stronger blue tint as the highlighted entry.
        Image& rowBg =
            UiFactory::CreatePanel(content, "Row" + std::to_string(i),
                                   i == 2 ? Color{0.24f, 0.48f, 1.0f, 0.35f} : Color{1, 1, 1, 0.05f});
        rowBg.gameObject().AddComponent<LayoutElement>().preferredHeight = 40;
        Transform& r = rowBg.gameObject().transform();
        Text& rank = UiFactory::CreateText(r, "Rank", "#" + std::to_string(i + 1), 18, th.mutedText);
        rank.fontStyle = FontStyle::Bold;
        // Rank, name and score all stretch over the same row and are kept apart by insets and
        // alignment: the name starts 64 units in, the score is right-aligned 14 units from the
        // edge.
        rank.GetComponent<RectTransform>()->Stretch(12, 0, 0, 0);
        Text& name = UiFactory::CreateText(r, "Name", players[i], 18);
        name.GetComponent<RectTransform>()->Stretch(64, 0, 0, 0);
        // Falls by 4170 a row, from 98000 down to 39620 in the last one, so the list stays sorted.
        Text& score = UiFactory::CreateText(r, "Score", std::to_string(98000 - i * 4170), 18, th.text,
                                            TextAnchor::MiddleRight);
        score.GetComponent<RectTransform>()->Stretch(0, 0, 14, 0);
    }

    // A second canvas above the first: a toast, as the platform's canvas sits over the game's.
    Canvas& top = UiFactory::CreateCanvas("Overlay", 10, {540, 960}, 0.5f);
    Image& toast =
        UiFactory::CreatePanel(top.gameObject().transform(), "Toast", Color{0.09f, 0.1f, 0.14f, 0.92f});
    toast.GetComponent<RectTransform>()->Place({0.5f, 0}, {0, 26}, {170, 42});
    Text& toastText =
        UiFactory::CreateText(toast.gameObject().transform(), "Text", "<color=#2BC48A>\u2714</color> Saved",
                              17, th.text, TextAnchor::MiddleCenter);
    toastText.GetComponent<RectTransform>()->Stretch();

    // Focus shows on the password field.
    es.gameObject().AddComponent<FocusOnStart>().target = &pw.gameObject();
}

}  // namespace

void BuildUiGallery() {
    Build();
}

// The callback ignores its Scene argument, because Build creates its root objects through
// GameObject::Create and the UI factory, without naming a scene.
void RegisterUiGallery() {
    SceneManager::Register(kUiGalleryScene, [](Scene&) { Build(); });
}

}  // namespace content
