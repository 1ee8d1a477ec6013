/*
 * Builds ready-made widget trees: each builder creates objects, adds their components, wires the
 * references between them and returns the component a caller will want to adjust. CreateObject,
 * CreatePanel and CreateText are the blocks the larger widgets are made from. The rounded and disc
 * sprites are drawn once and shared. Theme values are copied while building, so the theme has to
 * be set first; changing it later does not recolour widgets that exist.
 */
#include "engine/ui/UiFactory.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Layout.h"

namespace engine::ui {
namespace {

// An anti-aliased rounded rectangle (white, shaped by alpha) `inset` texels in from each side of
// its box, placed in the glyph atlas so that frames batch with the text drawn on them.
std::shared_ptr<Sprite> MakeRounded(int size, float radius, Vector4 border, float inset = 0) {
    // One alpha byte per texel, row after row, with no padding, so the row stride passed to Pack
    // equals size.
    std::vector<unsigned char> alpha(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Finds the nearest point of the box shrunk by the radius, which makes edges straight
            // and corners round. For size 64 and radius 16, the texel at the middle of the left
            // edge is 15.5 away and solid, while the corner texel is about 21.9 away and clear.
            // The clamp needs size to be at least twice inset plus radius.
            const float cx = std::clamp(x + 0.5f, inset + radius, size - inset - radius),
                        cy = std::clamp(y + 0.5f, inset + radius, size - inset - radius);
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // The edge fades over one texel: a distance equal to the radius gives 0.5, stored as
            // 128.
            alpha[static_cast<size_t>(y) * size + x] =
                static_cast<unsigned char>(std::clamp(radius - d + 0.5f, 0.0f, 1.0f) * 255 + 0.5f);
        }
    FontLibrary& lib = FontLibrary::Instance();
    int ax = 0, ay = 0;
    // Pack reports where the bitmap landed through ax and ay, and the sprite's rect must use that
    // place on the returned page.
    const int page = lib.Pack(size, size, alpha.data(), size, ax, ay);
    return Sprite::Create(
        lib.Page(page),
        {static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(size), static_cast<float>(size)},
        {0.5f, 0.5f}, border, 2);
}

}  // namespace

// Built on the first call and returned by reference, so a caller's edits reach every builder that
// runs afterwards.
UiTheme& UiFactory::theme() {
    static UiTheme t;
    return t;
}

std::shared_ptr<Sprite> UiFactory::RoundedSprite() {
    // The 20-texel border is wider than the 16-texel radius, so the curves lie wholly in the fixed
    // corners and only the 24 texels between them stretch.
    static std::shared_ptr<Sprite> s = MakeRounded(64, 16, {20, 20, 20, 20});
    return s;
}

// Inset 1 plus radius 63 is 64, half the size, so the inner box shrinks to the centre point and
// the shape becomes a disc.
std::shared_ptr<Sprite> UiFactory::CircleSprite() {
    // A clear texel all round: a disc that met its box was cut flat there by the sampling.
    static std::shared_ptr<Sprite> s = MakeRounded(128, 63, {}, 1);
    return s;
}

Canvas& UiFactory::CreateCanvas(const std::string& name, int sortOrder, Vector2 reference, float match) {
    GameObject& go = GameObject::Create(name);
    go.AddComponent<RectTransform>();
    Canvas& c = go.AddComponent<Canvas>();
    c.sortOrder = sortOrder;
    c.referenceResolution = reference;
    c.matchWidthOrHeight = match;
    return c;
}

// The other builders, apart from CreateCanvas, get their objects from here directly or through
// CreatePanel, and they dereference the RectTransform without a check, so it has to be added here.
GameObject& UiFactory::CreateObject(Transform& parent, const std::string& name) {
    GameObject& go = GameObject::Create(name, parent);
    go.AddComponent<RectTransform>();
    return go;
}

Image& UiFactory::CreatePanel(Transform& parent, const std::string& name, Color color, bool rounded) {
    GameObject& go = CreateObject(parent, name);
    Image& img = go.AddComponent<Image>();
    img.color = color;
    // Slicing keeps the corners from stretching with the panel, so one sprite serves every size.
    if (rounded) {
        img.sprite = RoundedSprite();
        img.type = Image::Type::Sliced;
    }
    return img;
}

Text& UiFactory::CreateText(Transform& parent, const std::string& name, const std::string& text,
                            float fontSize, Color color, TextAnchor alignment) {
    GameObject& go = CreateObject(parent, name);
    Text& t = go.AddComponent<Text>(text);
    // A size of zero or less and a colour with zero alpha both mean "use the theme", so invisible
    // text cannot be asked for through the colour argument.
    t.fontSize = fontSize > 0 ? fontSize : theme().fontSize;
    t.color = color.a > 0 ? color : theme().text;
    t.alignment = alignment;
    // Labels let the pointer through, so a click on a button's text reaches the button.
    t.raycastTarget = false;
    // A starting size of 1.6 times the font size, so 20 gives a height of 32; callers that stretch
    // the label replace it.
    go.GetComponent<RectTransform>()->sizeDelta = {300, t.fontSize * 1.6f};
    return t;
}

Button& UiFactory::CreateButton(Transform& parent, const std::string& name, const std::string& label) {
    Image& bg = CreatePanel(parent, name, theme().primary);
    GameObject& go = bg.gameObject();
    go.GetComponent<RectTransform>()->sizeDelta = {220, 56};
    Button& b = go.AddComponent<Button>();
    // The background sits on the button's own object and takes the state tints; the label keeps
    // its white.
    b.targetGraphic = &bg;
    Text& t =
        CreateText(go.transform(), "Text", label, theme().fontSize, Color::white(), TextAnchor::MiddleCenter);
    t.fontStyle = FontStyle::Bold;
    t.GetComponent<RectTransform>()->Stretch(8, 0, 8, 0);
    return b;
}

Toggle& UiFactory::CreateToggle(Transform& parent, const std::string& name, const std::string& label,
                                bool on) {
    GameObject& go = CreateObject(parent, name);
    go.GetComponent<RectTransform>()->sizeDelta = {260, 40};
    Image& hit = go.AddComponent<Image>();
    hit.color = Color::clear();  // the whole row takes the click
    Toggle& tg = go.AddComponent<Toggle>();

    Image& box = CreatePanel(go.transform(), "Background", theme().field);
    box.GetComponent<RectTransform>()->Place({0, 0.5f}, {0, 0}, {34, 34});
    Text& check = CreateText(box.gameObject().transform(), "Checkmark", "\u2713", 26, theme().primary,
                             TextAnchor::MiddleCenter);
    check.fontStyle = FontStyle::Bold;
    check.GetComponent<RectTransform>()->Stretch();
    Text& text = CreateText(go.transform(), "Label", label);
    text.GetComponent<RectTransform>()->Stretch(46, 0, 0, 0);

    // The tint goes to the visible box, since the row's own image is clear.
    tg.targetGraphic = &box;
    tg.graphic = &check;
    // Set silently so that building raises no onValueChanged. The check mark is then switched by
    // hand, so it already matches before the toggle's Start runs.
    tg.SetIsOnWithoutNotify(on);
    check.SetEnabled(on);
    return tg;
}

InputField& UiFactory::CreateInputField(Transform& parent, const std::string& name,
                                        const std::string& placeholder, InputField::ContentType type) {
    Image& bg = CreatePanel(parent, name, theme().field);
    GameObject& go = bg.gameObject();
    go.GetComponent<RectTransform>()->sizeDelta = {340, 56};
    InputField& f = go.AddComponent<InputField>();
    f.targetGraphic = &bg;
    f.contentType = type;

    GameObject& area = CreateObject(go.transform(), "Text Area");
    area.GetComponent<RectTransform>()->Stretch(16, 6, 16, 6);
    // The mask belongs to the inner area, so long text is clipped at the padding and not at the
    // field's outer edge.
    area.AddComponent<RectMask2D>();
    Text& ph =
        CreateText(area.transform(), "Placeholder", placeholder, theme().fontSize, theme().placeholder);
    ph.fontStyle = FontStyle::Italic;
    ph.horizontalOverflow = HorizontalWrapMode::Overflow;
    ph.GetComponent<RectTransform>()->Stretch();
    Text& txt = CreateText(area.transform(), "Text", "", theme().fontSize, theme().fieldText);
    // Typed text must appear as it is, so something like <b> is shown and not read as a tag.
    txt.richText = false;
    txt.GetComponent<RectTransform>()->Stretch();
    GameObject& caret = CreateObject(area.transform(), "Caret");
    // The caret, placeholder and text all fill the same area, so positions taken from the text's
    // layout need no offset for the caret.
    caret.GetComponent<RectTransform>()->Stretch();
    caret.AddComponent<InputCaret>().field = &f;

    f.textComponent = &txt;
    f.placeholder = &ph;
    f.caretColor = theme().primary;
    // Called last, once both labels, the content type and the caret colour are in place.
    f.ForceLabelUpdate();
    return f;
}

Scrollbar& UiFactory::CreateScrollbar(Transform& parent, const std::string& name,
                                      Scrollbar::Direction direction) {
    Image& track = CreatePanel(parent, name, Color{1, 1, 1, 0.08f});
    GameObject& go = track.gameObject();
    Scrollbar& bar = go.AddComponent<Scrollbar>();
    bar.direction = direction;
    Image& handle = CreatePanel(go.transform(), "Handle", Color{1, 1, 1, 0.45f});
    bar.handleRect = handle.GetComponent<RectTransform>();
    bar.targetGraphic = &handle;
    // Starting values for a bar that nothing drives yet: a handle of 0.3 of the track at value 1,
    // which is the top for BottomToTop.
    bar.SetSize(0.3f);
    bar.SetValueWithoutNotify(1);
    return bar;
}

ScrollRect& UiFactory::CreateScrollView(Transform& parent, const std::string& name, bool vertical,
                                        bool withScrollbar) {
    Image& bg = CreatePanel(parent, name, theme().panel);
    GameObject& go = bg.gameObject();
    go.GetComponent<RectTransform>()->sizeDelta = {400, 300};
    ScrollRect& sr = go.AddComponent<ScrollRect>();
    // The view scrolls along exactly one axis; callers wanting both must set the other flag
    // themselves.
    sr.vertical = vertical;
    sr.horizontal = !vertical;

    GameObject& viewport = CreateObject(go.transform(), "Viewport");
    auto* vrt = viewport.GetComponent<RectTransform>();
    // Keeps 18 units free for the bar, on the right for a vertical view and at the bottom for a
    // horizontal one.
    if (withScrollbar && vertical)
        vrt->Stretch(0, 0, 18, 0);
    else if (withScrollbar)
        vrt->Stretch(0, 18, 0, 0);
    else
        vrt->Stretch();
    viewport.AddComponent<RectMask2D>();
    // An invisible graphic over the whole viewport, so the pointer also hits something inside the
    // view between rows.
    viewport.AddComponent<Image>().color = Color::clear();

    GameObject& content = CreateObject(viewport.transform(), "Content");
    auto* crt = content.GetComponent<RectTransform>();
    auto& fitter = content.AddComponent<ContentSizeFitter>();
    if (vertical) {
        // Anchored across the top edge with the pivot there too, so the width follows the viewport
        // and added rows extend the content downwards while its top stays put. The fitter sets the
        // height from the rows' preferred size.
        crt->anchorMin = {0, 1};
        crt->anchorMax = {1, 1};
        crt->pivot = {0.5f, 1};
        crt->sizeDelta = {0, 0};
        auto& g = content.AddComponent<VerticalLayoutGroup>();
        g.padding = {10, 10, 10, 10};
        g.spacing = 8;
        g.childForceExpandWidth = true;
        fitter.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    } else {
        // The same idea turned sideways: pinned to the left edge at full height, with the fitter
        // growing the width to the right.
        crt->anchorMin = {0, 0};
        crt->anchorMax = {0, 1};
        crt->pivot = {0, 0.5f};
        crt->sizeDelta = {0, 0};
        auto& g = content.AddComponent<HorizontalLayoutGroup>();
        g.padding = {10, 10, 10, 10};
        g.spacing = 8;
        g.childForceExpandHeight = true;
        fitter.horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    }
    sr.content = crt;
    sr.viewport = vrt;

    if (withScrollbar) {
        Scrollbar& bar =
            CreateScrollbar(go.transform(), "Scrollbar",
                            vertical ? Scrollbar::Direction::BottomToTop : Scrollbar::Direction::LeftToRight);
        auto* brt = bar.GetComponent<RectTransform>();
        if (vertical) {
            brt->anchorMin = {1, 0};
            brt->anchorMax = {1, 1};
            brt->pivot = {1, 0.5f};
            // The bar spans 14 to 4 units in from the right edge, so it is 10 wide with a gap of 4
            // on both sides of it within the 18 kept free.
            brt->SetOffsets({-14, 6}, {-4, -6});
            sr.verticalScrollbar = &bar;
        } else {
            brt->anchorMin = {0, 0};
            brt->anchorMax = {1, 0};
            brt->pivot = {0.5f, 0};
            // The same 10-unit bar lying 4 to 14 units above the bottom edge.
            brt->SetOffsets({6, 4}, {-6, 14});
            sr.horizontalScrollbar = &bar;
        }
    }
    return sr;
}

// Returns the fill and not the track, so callers change progress through fillAmount; moving or
// resizing the whole bar goes through the fill's parent.
Image& UiFactory::CreateProgressBar(Transform& parent, const std::string& name, float progress) {
    Image& track = CreatePanel(parent, name, Color{1, 1, 1, 0.12f});
    track.GetComponent<RectTransform>()->sizeDelta = {340, 22};
    Image& fill = CreatePanel(track.gameObject().transform(), "Fill", theme().accent, false);
    // The 3-unit margin leaves the track showing as a frame. Of a 340-unit track 334 can fill, so
    // progress 0.5 shows 167.
    fill.GetComponent<RectTransform>()->Stretch(3, 3, 3, 3);
    fill.type = Image::Type::Filled;
    fill.fillMethod = Image::FillMethod::Horizontal;
    // Passed on as given, with no clamping here; callers should keep it within 0 to 1.
    fill.fillAmount = progress;
    return fill;
}

}  // namespace engine::ui
