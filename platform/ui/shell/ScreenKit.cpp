/*
 * Builds the platform's pages and their parts in code, each piece created under a parent the
 * caller passes in. BuildPage makes the title bar and a body, scrolling or fixed, and the other
 * functions fill that body with texts, buttons, fields, rows and cards. Sizes go through SetHeight
 * and SetWidth, which write both the layout element and the rectangle, so a piece keeps its size
 * with or without a layout group around it. Two small components go on working after the build:
 * ColumnWidth recomputes the side padding of a column, and ScrollHint shows or hides the scroll
 * bar.
 */
#include "platform/ui/shell/ScreenKit.h"

#include "engine/ui/LayoutMarks.h"

#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "platform/ui/shell/PlatformCanvas.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"

#include <algorithm>

namespace platform::kit {

using engine::ui::TextAnchor;
using engine::ui::UiFactory;

namespace {

// Reuses an existing element, so that SetWidth, SetHeight and SetFlexibleWidth on one object all
// write to the same one.
engine::ui::LayoutElement& Element(engine::GameObject& go) {
    if (auto* e = go.GetComponent<engine::ui::LayoutElement>()) return *e;
    return go.AddComponent<engine::ui::LayoutElement>();
}

engine::ui::Text& MakeText(engine::Transform& parent, const std::string& name, const std::string& text,
                           float size, engine::Color color, TextAnchor anchor, bool bold) {
    auto& t = UiFactory::CreateText(parent, name, text, size, color, anchor);
    if (bold) t.fontStyle = engine::ui::FontStyle::Bold;
    return t;
}

// Copies text and colour as they are at the time of the call, so styling of the inner text has to
// come first, as in Button. Call it once per text, since each call adds a component.
ShellText& Shell(engine::ui::Text& t) {
    auto& s = t.gameObject().AddComponent<ShellText>();
    s.text = t.text();
    s.color = t.color;
    return s;
}

}  // namespace

// Keeps a column at most its width, centred, with the kit's margins: the padding of its layout
// follows the width its parent gave it in the last layout.
class ColumnWidth : public engine::ComponentT<ColumnWidth> {
  public:
    float maxWidth = kColumnMaxWidth;
    float margin = kMargin;

  protected:
    void LateUpdate() override {
        auto* group = GetComponent<engine::ui::VerticalLayoutGroup>();
        auto* rt = GetComponent<engine::ui::RectTransform>();
        if (!group || !rt) return;
        const float width = rt->rect().width;
        // Half of the surplus width goes to each side, but never less than the margin. With a
        // maxWidth of 600 and a margin of 24, a width of 1000 gives (1000 - 600) / 2 = 200 a side
        // and a 600 column; a width of 500 gives -50, so the margin of 24 wins.
        const float side = std::max(margin, (width - maxWidth) * 0.5f);
        // Overwrites the side padding set by Column or BuildPage every frame; to change it, change
        // maxWidth or margin. Top and bottom padding are left alone.
        group->padding.left = group->padding.right = side;
    }
};

// A page's scroll bar: shown while the page is taller than its view, so that a player sees there
// is more below (the main action of a long form in landscape).
class ScrollHint : public engine::ComponentT<ScrollHint> {
  public:
    engine::Ref<engine::ui::Scrollbar> bar;
    bool IsLookOnly() const override { return true; }
    // A cloned page has to drive its own bar, not the one of the page it was copied from.
    void RemapReferences(const engine::CloneMap& map) override { bar = map.Remap(bar); }

  protected:
    void LateUpdate() override {
        auto* b = bar.get();
        if (!b) return;
        // The size is the share of the page in view: 800 of 1000 units gives 0.8 and shows the
        // bar. The limit sits just under 1 so that rounding on a page that fits does not bring it
        // up.
        const bool needed = b->size() < 0.999f;
        if (b->gameObject().activeSelf() != needed) b->gameObject().SetActive(needed);
    }
};

namespace {
// Whether the window is being built for the landscape template.
bool Landscape(const engine::GameObject& window) {
    // Starts at the window itself and takes the nearest canvas above it, so the window must
    // already be in its canvas when BuildPage runs. With no canvas found the answer is portrait.
    for (const engine::Transform* t = &window.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<PlatformCanvas>()) return c->layout.landscape;
    return false;
}
}  // namespace

// The object must have a RectTransform, as there is no check; CardTemplate therefore adds one to
// its root by hand.
engine::ui::RectTransform& Rect(engine::GameObject& go) {
    return *go.GetComponent<engine::ui::RectTransform>();
}

// Equal minimum and preferred heights keep a layout group from squeezing the object. The sizeDelta
// serves parents that have no layout group.
void SetHeight(engine::GameObject& go, float height) {
    auto& e = Element(go);
    e.preferredHeight = e.minHeight = height;
    Rect(go).sizeDelta.y = height;
}

void SetWidth(engine::GameObject& go, float width) {
    auto& e = Element(go);
    e.preferredWidth = e.minWidth = width;
    // Drops any share of the spare width given earlier by SetFlexibleWidth, so the later of the
    // two calls decides.
    e.flexibleWidth = 0;
    Rect(go).sizeDelta.x = width;
}

// The weight sets the share of a row's spare width: with 300 units to spare, weights 1 and 2 get
// 100 and 200.
void SetFlexibleWidth(engine::GameObject& go, float weight) {
    auto& e = Element(go);
    e.flexibleWidth = weight;
    // A negative value means unset, in which case the object's own content would decide the width.
    // Zero leaves it to the weight alone, while a width set before by SetWidth is kept as the
    // base.
    if (e.minWidth < 0) e.minWidth = 0;
    if (e.preferredWidth < 0) e.preferredWidth = 0;
}

// ---- pages ----

engine::GameObject& Column(engine::Transform& parent, const std::string& name, float spacing) {
    auto& go = UiFactory::CreateObject(parent, name);
    Rect(go).Stretch();
    auto& g = go.AddComponent<engine::ui::VerticalLayoutGroup>();
    g.padding = {kMargin, kMargin, kMargin, kMargin};
    g.spacing = spacing;
    g.childAlignment = TextAnchor::UpperCenter;
    g.childControlWidth = true;
    g.childControlHeight = true;
    g.childForceExpandWidth = true;
    // Children keep their own heights and pack from the top; expanding would spread them over the
    // whole page. The heights come from the children's layout elements, which is why the kit's
    // pieces call SetHeight.
    g.childForceExpandHeight = false;
    go.AddComponent<ColumnWidth>();
    return go;
}

// The window's object tree holds all that is built here, and the returned page only points into
// it. The back and close entries are set only when the options ask for those buttons.
Page BuildPage(engine::GameObject& window, const std::string& title, const PageOptions& options) {
    Page page;
    page.window = &window;
    if (auto* img = window.GetComponent<engine::ui::Image>()) img->color = kWindow;

    auto& bar = UiFactory::CreatePanel(window.transform(), "TitleBar", kTitleBar, false);
    auto& barRect = Rect(bar.gameObject());
    // Anchored to both top corners with no extra width, the bar spans the window at any size, and
    // the pivot on its top edge makes it hang down by kTitleBarHeight.
    barRect.SetAnchors({0, 1}, {1, 1});
    barRect.pivot = {0.5f, 1};
    barRect.anchoredPosition = {0, 0};
    barRect.sizeDelta = {0, kTitleBarHeight};
    page.titleBar = &bar.gameObject();
    auto& t = MakeText(bar.transform(), "Title", title, kTitleSize, kText, TextAnchor::MiddleCenter, true);
    t.horizontalOverflow = engine::ui::HorizontalWrapMode::Wrap;
    // Each button takes 12 units of inset plus 72 of width, 84 in all, so 96 leaves a gap of 12
    // before the title. The inset is the same on both sides even without buttons, which keeps the
    // title centred.
    Rect(t.gameObject()).Stretch(96, 0, 96, 0);
    t.gameObject().AddComponent<engine::ui::FitTextToWidth>().minFontSize = 20;  // one line on a narrow phone
    page.title = &Shell(t);
    if (options.back) {
        auto& b = SmallButton(bar.transform(), "Back", "<", {72, 72}, ButtonStyle::Link);
        Rect(b.gameObject()).Place({0, 0.5f}, {12, 0}, {72, 72});
        if (auto* c = b.gameObject().GetComponentInChildren<engine::ui::Text>()) c->fontSize = 40;
        page.back = &b;
    }
    if (options.close) {
        auto& b = SmallButton(bar.transform(), "Close", "X", {72, 72}, ButtonStyle::Link);
        Rect(b.gameObject()).Place({1, 0.5f}, {-12, 0}, {72, 72});
        page.close = &b;
    }
    auto& right = UiFactory::CreateObject(bar.transform(), "Right");
    // With a close button the area starts 96 units in, clear of its 12 + 72; without one it moves
    // out to 16 from the edge.
    Rect(right).Place({1, 0.5f}, {options.close ? -96.0f : -16.0f, 0}, {200, 72});
    page.titleBarRight = &right;

    if (options.scroll) {
        auto& sv = UiFactory::CreateScrollView(window.transform(), "Body", true, false);
        if (auto* img = sv.gameObject().GetComponent<engine::ui::Image>()) img->color = engine::Color::clear();
        Rect(sv.gameObject()).Stretch(0, 0, 0, kTitleBarHeight);
        sv.horizontal = false;
        sv.movementType = engine::ui::ScrollRect::MovementType::Clamped;
        auto* content = sv.content.get();
        auto& go = content->gameObject();
        // Relies on CreateScrollView having put a vertical layout group on the content; it is used
        // below without a check.
        auto* g = go.GetComponent<engine::ui::VerticalLayoutGroup>();
        // Landscape is short: the column packs tighter, so more of a form is in the first view.
        const bool wide = Landscape(window);
        // The side values only hold until ColumnWidth, added below, first recomputes them.
        g->padding = {kMargin, kMargin, wide ? 12.0f : kMargin, wide ? 16.0f : kMargin + 8};
        g->spacing = wide ? 10.0f : kSpacing;
        // Inside this branch bar means the scroll bar and hides the title bar of the same name.
        auto& bar = UiFactory::CreateScrollbar(sv.transform(), "Scrollbar");
        auto& brt = Rect(bar.gameObject());
        brt.SetAnchors({1, 0}, {1, 1});
        brt.pivot = {1, 0.5f};
        brt.anchoredPosition = {-4, 0};
        // An 8 unit strip along the full height of the view less 16, which with the centred pivot
        // leaves 8 free at each end.
        brt.sizeDelta = {8, -16};
        bar.gameObject().GetComponent<engine::ui::Image>()->raycastTarget = false;
        // A sign, not a control: the page itself is dragged.
        if (auto* handle = bar.handleRect.get())
            if (auto* img = handle->gameObject().GetComponent<engine::ui::Image>()) {
                img->color = kOutline;
                img->raycastTarget = false;
            }
        sv.verticalScrollbar = bar;
        // The hint sits on the scroll view and not on the bar: switching off its own object would
        // stop its LateUpdate, and the bar could never come back.
        sv.gameObject().AddComponent<ScrollHint>().bar = bar;
        g->childAlignment = TextAnchor::UpperCenter;
        g->childControlWidth = true;
        g->childControlHeight = true;
        g->childForceExpandWidth = true;
        go.AddComponent<ColumnWidth>();
        page.body = &go;
    } else {
        auto& col = Column(window.transform(), "Body");
        // Column has stretched itself over the whole window; this second call pulls its top down
        // below the title bar.
        Rect(col).Stretch(0, 0, 0, kTitleBarHeight);
        page.body = &col;
    }
    return page;
}

// ---- texts ----

ShellText& Title(engine::Transform& parent, const std::string& name, const std::string& text) {
    return Shell(MakeText(parent, name, text, kTitleSize, kText, TextAnchor::MiddleCenter, true));
}

ShellText& Heading(engine::Transform& parent, const std::string& name, const std::string& text,
                   TextAnchor anchor) {
    return Shell(MakeText(parent, name, text, kHeadingSize, kText, anchor, true));
}

ShellText& Paragraph(engine::Transform& parent, const std::string& name, const std::string& text,
                     TextAnchor anchor, float size, engine::Color color) {
    return Shell(MakeText(parent, name, text, size, color, anchor, false));
}

ShellText& Label(engine::Transform& parent, const std::string& name, const std::string& text) {
    auto& s = Shell(MakeText(parent, name, text, kSmallSize, kFaintText, TextAnchor::LowerLeft, true));
    SetHeight(s.gameObject(), 24);
    return s;
}

// For parents without a layout group: the text fills its parent. Callers that want another place
// set the rectangle again afterwards, as Countdown does.
ShellText& TextIn(engine::Transform& parent, const std::string& name, const std::string& text, float size,
                  TextAnchor anchor, engine::Color color, bool bold) {
    auto& t = MakeText(parent, name, text, size, color, anchor, bold);
    Rect(t.gameObject()).Stretch();
    return Shell(t);
}

// ---- buttons ----

ShellButton& Button(engine::Transform& parent, const std::string& name, const std::string& caption,
                     ButtonStyle style, engine::Ref<ShellText>* captionOut) {
    auto& b = UiFactory::CreateButton(parent, name, caption);
    auto& go = b.gameObject();
    // Has to come before Shell, which copies the caption's colour and would otherwise take the
    // unstyled one.
    StyleButton(b, style);
    auto* text = go.GetComponentInChildren<engine::ui::Text>(true);
    SetHeight(go, style == ButtonStyle::Link ? 52 : kButtonHeight);
    auto& caption_ = Shell(*text);
    caption_.color = text->color;
    if (captionOut) *captionOut = caption_;
    return go.AddComponent<ShellButton>();
}

ShellButton& SmallButton(engine::Transform& parent, const std::string& name, const std::string& glyph,
                         engine::Vector2 size, ButtonStyle style, engine::Ref<ShellText>* captionOut) {
    auto& b = Button(parent, name, glyph, style, captionOut);
    auto& go = b.gameObject();
    // Button has already given the object the standard height of its style, so the size asked for
    // is set after it.
    SetWidth(go, size.x);
    SetHeight(go, size.y);
    if (auto* t = go.GetComponentInChildren<engine::ui::Text>(true)) {
        t->fontStyle = engine::ui::FontStyle::Bold;
        Rect(t->gameObject()).Stretch(2, 0, 2, 0);
    }
    return b;
}

// Null when the button has no ShellText below it; an inactive caption is found as well.
ShellText* Caption(ShellButton& button) {
    return button.gameObject().GetComponentInChildren<ShellText>(true);
}

// ---- fields ----

CustomInput& Field(engine::Transform& parent, const std::string& name, const std::string& placeholder,
                   engine::ui::InputField::ContentType type) {
    auto& input = CreateCustomInput(parent, name, placeholder, type);
    SetHeight(input.gameObject(), kFieldHeight);
    if (auto* f = input.textInput.get()) {
        if (auto* bg = f->gameObject().GetComponent<engine::ui::Image>()) bg->color = kCardHighlight;
        if (auto* t = f->textComponent.get()) {
            t->fontSize = kBodySize;
            t->color = kText;
        }
        // The placeholder is held as a more general type, and only a Text has a font size to set.
        // Any other kind, or none, gives null and is left as it is.
        if (auto* p = dynamic_cast<engine::ui::Text*>(f->placeholder.get())) {
            p->fontSize = kBodySize;
            p->color = kFaintText;
        }
    }
    return input;
}

// ---- structure ----

engine::GameObject& Row(engine::Transform& parent, const std::string& name, float height, float spacing) {
    auto& go = UiFactory::CreateObject(parent, name);
    auto& g = go.AddComponent<engine::ui::HorizontalLayoutGroup>();
    g.spacing = spacing;
    g.childAlignment = TextAnchor::MiddleCenter;
    g.childControlWidth = true;
    g.childControlHeight = true;
    // Children keep their own widths, and spare width goes only to those given a weight with
    // SetFlexibleWidth. Heights do expand, so each child fills the row.
    g.childForceExpandWidth = false;
    g.childForceExpandHeight = true;
    SetHeight(go, height);
    return go;
}

// No height is set, so it follows from the contents: two children of 50 give 20 + 50 + 12 + 50 +
// 20 = 152. Calling SetHeight on a card would override that.
engine::GameObject& Card(engine::Transform& parent, const std::string& name, engine::Color color) {
    auto& panel = UiFactory::CreatePanel(parent, name, color, true);
    auto& go = panel.gameObject();
    auto& g = go.AddComponent<engine::ui::VerticalLayoutGroup>();
    g.padding = {20, 20, 20, 20};
    g.spacing = 12;
    g.childAlignment = TextAnchor::UpperCenter;
    g.childControlWidth = true;
    g.childControlHeight = true;
    g.childForceExpandWidth = true;
    return go;
}

// The root has no parent to be created under, so its parts are added one by one, the RectTransform
// first. Unlike Card it gets no layout group; whoever fills the template arranges the contents.
std::shared_ptr<engine::Template> CardTemplate(const std::string& name, engine::Color color) {
    auto tpl = engine::Template::Create(name);
    auto& root = tpl->root();
    root.AddComponent<engine::ui::RectTransform>();
    auto& bg = root.AddComponent<engine::ui::Image>();
    bg.sprite = UiFactory::RoundedSprite();
    bg.type = engine::ui::Image::Type::Sliced;
    bg.color = color;
    return tpl;
}

engine::GameObject& Spacer(engine::Transform& parent, float height) {
    auto& go = UiFactory::CreateObject(parent, "Spacer");
    SetHeight(go, height);
    return go;
}

engine::GameObject& Divider(engine::Transform& parent) {
    auto& line = UiFactory::CreatePanel(parent, "Divider", kOutline, false);
    // Lets touches through to what lies under the line.
    line.raycastTarget = false;
    SetHeight(line.gameObject(), 2);
    return line.gameObject();
}

ShellImage& Picture(engine::Transform& parent, const std::string& name, engine::Vector2 size, bool round) {
    auto& img = UiFactory::CreatePanel(parent, name, kCardHighlight, true);
    if (round) img.sprite = UiFactory::CircleSprite();
    img.raycastTarget = false;
    // A picture of another shape is fitted inside the size asked for instead of being stretched to
    // it.
    img.preserveAspect = true;
    auto& go = img.gameObject();
    SetWidth(go, size.x);
    SetHeight(go, size.y);
    return go.AddComponent<ShellImage>();
}

// The four cells share the row's width and fill its height. No size is set here, so the parent's
// layout or the caller has to give one.
engine::GameObject& Countdown(engine::Transform& parent, const std::string& name, float valueSize) {
    auto& go = UiFactory::CreateObject(parent, name);
    auto& row = go.AddComponent<engine::ui::HorizontalLayoutGroup>();
    row.spacing = 6;
    row.childControlWidth = row.childControlHeight = true;
    row.childForceExpandWidth = row.childForceExpandHeight = true;
    auto& timer = go.AddComponent<CountdownTimer>();
    // The three arrays run in parallel: index i is the same unit in each, so a change of order or
    // number must be made in all of them and in the loop. The last two hold addresses of the
    // timer's own fields, which the loop fills in directly.
    const char* captions[] = {"DAYS", "HRS", "MIN", "SEC"};
    engine::Ref<ShellText>* values[] = {&timer.daysTextLabel, &timer.hoursTextLabel, &timer.minutesTextLabel,
                                        &timer.secondsTextLabel};
    engine::Ref<ShellText>* display[] = {&timer.daysDisplayTextLabel, &timer.hoursDisplayTextLabel,
                                         &timer.minutesDisplayTextLabel, &timer.secondsDisplayTextLabel};
    for (int i = 0; i < 4; ++i) {
        auto& cell = UiFactory::CreatePanel(go.transform(), captions[i], kCardHighlight, true);
        cell.raycastTarget = false;
        auto& v = TextIn(cell.transform(), "Value", "", valueSize, TextAnchor::MiddleCenter, kText, true);
        // Replaces the full stretch from TextIn and keeps 16 units free at the bottom for the
        // caption.
        Rect(v.gameObject()).Stretch(0, 16, 0, 2);
        auto& c = TextIn(cell.transform(), "Caption", captions[i], 12, TextAnchor::MiddleCenter, kFaintText, true);
        Rect(c.gameObject()).Place({0.5f, 0}, {0, 3}, {80, 16});
        *values[i] = v;
        *display[i] = c;
        // Index 3 is the seconds cell, the only one whose background the timer is given.
        if (i == 3) timer.secondsTextLabelBG = cell.gameObject();
    }
    return go;
}

}  // namespace platform::kit
