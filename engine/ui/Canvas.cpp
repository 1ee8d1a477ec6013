/*
 * Lays out, draws and hit-tests UI trees. A layout pass walks from parent to child and stores the
 * computed rects on the RectTransforms; drawing and hit tests read them, so a layout has to come
 * first. BuildOverlay and PointerTakenFromScene run one themselves, while Canvas::Raycast leaves
 * it to the caller. Enabled canvases and screen strips register in per-thread lists. The
 * components at the end shrink a text or an object to the room it has, and report the height that
 * strips take at the bottom of the screen.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutMarks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"

namespace engine::ui {
namespace {

// Scale and offset per axis, without rotation, so a rect stays a rect. A negative scale swaps its
// corners, hence the min and fabs in the Rect version.
struct Affine {
    float sx = 1, sy = 1, tx = 0, ty = 0;
    Vector2 Apply(Vector2 p) const { return {p.x * sx + tx, p.y * sy + ty}; }
    Rect Apply(const Rect& r) const {
        const Vector2 a = Apply(Vector2{r.x, r.y}), b = Apply(Vector2{r.xMax(), r.yMax()});
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    }
};

// Rects that do not overlap give a width or height of 0, never a negative one.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

thread_local float g_layoutScale = 0;  // the scale of the canvas being laid out or drawn, 0 outside

// Children compute their rects from the parent's unscaled rect `r`; scaling travels separately in
// `aff` and enters only the world rect. Scaling an object therefore does not change the layout
// inside it.
void LayoutNode(GameObject& go, const Rect& parent, const Affine& parentAff) {
    auto* rt = go.GetComponent<RectTransform>();
    Rect r = rt ? rt->Compute(parent) : parent;
    Affine aff = parentAff;
    if (rt) {
        const UiParts& parts = rt->parts();
        if (ContentSizeFitter* fit = parts.fitter; fit && fit->enabled()) {
            using Fit = ContentSizeFitter::FitMode;
            if (fit->horizontalFit != Fit::Unconstrained) {
                const LayoutSizes s = GetObjectLayoutSizes(go, 0, -1);
                const float v = fit->horizontalFit == Fit::MinSize ? s.min : s.preferred;
                // sizeDelta is what the size adds to the span between the anchors. With a parent
                // 400 wide, anchors at 0.25 and 0.75 and a wanted width of 260, it becomes 260 -
                // 200 = 60.
                rt->sizeDelta.x = v - (rt->anchorMax.x - rt->anchorMin.x) * parent.width;
                r = rt->Compute(parent);
            }
            if (fit->verticalFit != Fit::Unconstrained) {
                // The height is asked for at the width just fitted, since wrapped text needs that
                // width to know its line count. The horizontal fit must stay first.
                const LayoutSizes s = GetObjectLayoutSizes(go, 1, r.width);
                const float v = fit->verticalFit == Fit::MinSize ? s.min : s.preferred;
                rt->sizeDelta.y = v - (rt->anchorMax.y - rt->anchorMin.y) * parent.height;
                r = rt->Compute(parent);
            }
        }
        const Vector3 ls = go.transform().localScale();
        if (ls.x != 1 || ls.y != 1) {
            // Scaling about the pivot keeps that point in place: with the pivot at x = 100 and a
            // scale of 2 the offset is 100 - 200 = -100, so 100 maps to 100 and 110 to 120.
            const Vector2 p{r.x + rt->pivot.x * r.width, r.y + rt->pivot.y * r.height};
            // parent ∘ (translate p · scale · translate −p)
            Affine local{ls.x, ls.y, p.x - ls.x * p.x, p.y - ls.y * p.y};
            aff = {parentAff.sx * local.sx, parentAff.sy * local.sy, parentAff.sx * local.tx + parentAff.tx,
                   parentAff.sy * local.ty + parentAff.ty};
        }
        rt->SetComputed(r, aff.Apply(r));
        // Runs before the loop below, so that the children compute their rects from what the group
        // set in this same pass.
        if (LayoutGroup* g = rt->parts().group; g && g->enabled()) g->Arrange(r);
    }
    Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject& c = t.GetChild(i).gameObject();
        if (c.activeSelf()) LayoutNode(c, r, aff);
    }
}

// `ctx` is taken by value: the alpha and the clip gathered here reach the object's own subtree but
// not its siblings.
void DrawNode(GameObject& go, UiDrawContext ctx) {
    auto* rt = go.GetComponent<RectTransform>();
    if (rt) {
        const UiParts& parts = rt->parts();
        for (CanvasGroup* g : parts.groups)
            if (g->enabled()) ctx.alpha *= g->alpha;
        if (Selectable* s = parts.selectable; s && s->enabled() && !s->IsInteractable())
            ctx.alpha *= s->colors.disabledAlpha;
        if (ctx.alpha <= 0.001f) return;
        for (Graphic* g : rt->parts().graphics)
            if (g->enabled()) g->Populate(ctx, *rt);
        if (RectMask2D* m = rt->parts().mask; m && m->enabled()) {
            const Rect px = ctx.ToPixels(rt->worldRect());
            // A clip of width 0 means that no mask applies yet. An empty intersection must
            // therefore end the walk below; passed on, it could read as "no clip" and show the
            // children in full.
            ctx.clip = ctx.clip.width > 0 ? Intersect(ctx.clip, px) : px;
            if (ctx.clip.width <= 0 || ctx.clip.height <= 0) return;
        }
    } else {
        for (auto* g : go.GetComponents<CanvasGroup>())
            if (g->enabled()) ctx.alpha *= g->alpha;
        if (ctx.alpha <= 0.001f) return;
    }
    Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject& c = t.GetChild(i).gameObject();
        if (c.activeSelf()) DrawNode(c, ctx);
    }
}

// Goes through the tree in the reverse of the drawing order, children before their parent, so the
// first hit is the one drawn on top. A group that does not block raycasts, or a mask that does not
// contain the point, rules out the object and all its children.
Graphic* RaycastNode(GameObject& go, Vector2 p) {
    if (!go.activeSelf()) return nullptr;
    auto* rt = go.GetComponent<RectTransform>();
    if (rt) {
        for (CanvasGroup* g : rt->parts().groups)
            if (g->enabled() && !g->blocksRaycasts) return nullptr;
        if (RectMask2D* m = rt->parts().mask; m && m->enabled() && !rt->worldRect().Contains(p))
            return nullptr;
    } else {
        for (auto* g : go.GetComponents<CanvasGroup>())
            if (g->enabled() && !g->blocksRaycasts) return nullptr;
    }
    Transform& t = go.transform();
    for (int i = t.childCount() - 1; i >= 0; --i)
        if (Graphic* hit = RaycastNode(t.GetChild(i).gameObject(), p)) return hit;
    if (!rt) return nullptr;
    const auto& gs = rt->parts().graphics;
    for (auto it = gs.rbegin(); it != gs.rend(); ++it)
        if (Graphic* g = *it; g->enabled() && g->raycastTarget && g->Hit(p, *rt)) return g;
    return nullptr;
}

// Marks the canvas whose subtree is being laid out or drawn, so texts know their pixel scale.
struct ScaleScope {
    // Put back at the end in place of a plain 0, so that a layout started inside another one
    // leaves the outer scale intact.
    float saved;
    explicit ScaleScope(float s) : saved(g_layoutScale) { g_layoutScale = s; }
    ~ScaleScope() { g_layoutScale = saved; }
};

}  // namespace

float Canvas::CurrentLayoutScale() {
    return g_layoutScale;
}

namespace {
thread_local uint64_t g_enableCounter = 0;  // per thread, like the runtime

}  // namespace

// Copies the settings only. The computed scale, sizes and enable order keep their defaults, and
// the copy enters the lists when its own OnEnable runs.
Canvas::Canvas(const Canvas& o)
    : ComponentT<Canvas>(o),
      render::OverlayProvider(),
      sortOrder(o.sortOrder),
      uiScaleMode(o.uiScaleMode),
      scaleFactor(o.scaleFactor),
      referenceResolution(o.referenceResolution),
      matchWidthOrHeight(o.matchWidthOrHeight),
      takesPointerFromScene(o.takesPointerFromScene),
      avoidScreenStrips(o.avoidScreenStrips) {}

Canvas::~Canvas() {
    // A canvas destroyed while enabled (its scene torn down) must not stay registered.
    auto& l = Enabled();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    render::OverlayRegistry::Remove(this);
}

std::vector<Canvas*>& Canvas::Enabled() {
    thread_local std::vector<Canvas*> l;  // per thread, like the runtime
    return l;
}

void Canvas::OnEnable() {
    enableOrder_ = ++g_enableCounter;
    Enabled().push_back(this);
    render::OverlayRegistry::Add(this);
    UpdateLayout();
}

void Canvas::OnDisable() {
    auto& l = Enabled();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    render::OverlayRegistry::Remove(this);
}

float Canvas::ScaleFor(int w, int h) const {
    // UpdateLayout divides by the result, so a scale factor of 0 or less falls back to 1.
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
    const float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    // Mixes the two ratios as logarithms, so that twice as wide and half as high cancel out. For
    // the 540x960 reference on a 1080x960 screen, lw is 1 and lh is 0; a match of 0.5 gives 2^0.5,
    // about 1.41.
    return std::exp2(lw + (lh - lw) * Mathf::Clamp01(matchWidthOrHeight));
}

void Canvas::UpdateLayout() {
    UpdateLayout(Screen::width(), Screen::height());
}

void Canvas::UpdateAllLayouts() {
    for (Canvas* c : Enabled()) c->UpdateLayout();
}

void Canvas::UpdateLayout(int w, int h) {
    scale_ = ScaleFor(w, h);
    size_ = {w / scale_, h / scale_};
    screenHeight_ = h;
    // The strip comes in pixels and is held in canvas units: 100 pixels at scale 2 take 50 units
    // off the bottom. The cap at half the screen height keeps room for the layout under a very
    // tall strip.
    const float strip = avoidScreenStrips ? std::min(ScreenStrip::BottomPixels(w, h), h * 0.5f) / scale_ : 0.0f;
    layoutRect_ = {0, strip, size_.x, size_.y - strip};
    GameObject& go = gameObject();
    if (auto* rt = go.GetComponent<RectTransform>()) {
        // The canvas's own rect is overwritten at each layout, so values set on it by hand do not
        // last. Anchored at the bottom left, it comes out of LayoutNode equal to layoutRect_.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {0, strip};
        rt->sizeDelta = {layoutRect_.width, layoutRect_.height};
    }
    ScaleScope scope(scale_);
    LayoutNode(go, Rect{0, 0, size_.x, size_.y}, Affine{});
}

void Canvas::BuildOverlay(render::DrawList2D& out, int w, int h) {
    // The target may differ in size from the last layout, so the rects are computed again for the
    // size being drawn.
    UpdateLayout(w, h);
    UiDrawContext ctx;
    ctx.list = &out;
    ctx.scale = scale_;
    ctx.screenHeight = static_cast<float>(h);
    ScaleScope scope(scale_);
    DrawNode(gameObject(), ctx);
}

Graphic* Canvas::Raycast(Vector2 pixelPosition) const {
    return RaycastNode(gameObject(), PixelToCanvas(pixelPosition));
}

bool Canvas::PointerTakenFromScene(Vector2 p) {
    UpdateAllLayouts();
    for (Canvas* c : SortedForRaycast())
        if (c->Raycast(p)) return c->takesPointerFromScene;
    return false;
}

std::vector<Canvas*> Canvas::SortedForRaycast() {
    std::vector<Canvas*> v = Enabled();
    // Higher sortOrder first; among equals the canvas enabled last comes first, as it lies on top.
    std::sort(v.begin(), v.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder > b->sortOrder;
        return a->enableOrder_ > b->enableOrder_;
    });
    return v;
}

Canvas* CanvasOf(const GameObject& go) {
    return go.GetComponentInParent<Canvas>();
}

}  // namespace engine::ui

namespace engine::ui {

namespace {
std::vector<ScreenStrip*>& Strips() {
    thread_local std::vector<ScreenStrip*> l;  // per thread, like the runtime
    return l;
}
}  // namespace

bool FitTextToWidth::Fit() {
    auto* t = gameObject().GetComponent<Text>();
    auto* rt = gameObject().GetComponent<RectTransform>();
    if (!t || !rt) return false;
    // The first size seen is kept as the upper limit. Each fit starts from it again, so a text
    // that was shrunk can grow back when it gets shorter or its room wider.
    if (baseSize_ <= 0) baseSize_ = t->fontSize;
    const float width = rt->rect().width;
    if (width <= 0 || (t->text() == lastText_ && std::fabs(width - lastWidth_) < 0.5f)) return false;
    lastText_ = t->text(), lastWidth_ = width;
    const float before = t->fontSize;
    t->fontSize = baseSize_;
    const Canvas* canvas = CanvasOf(gameObject());
    const float scale = canvas && canvas->scale() > 0 ? canvas->scale() : 1;
    // Limits this large keep the text from wrapping, which gives its width on one line.
    const float natural = t->GetLayout(1e6f, 1e6f, scale).width;
    if (natural <= width - 2) return t->fontSize != before;
    // Glyph widths do not follow the size exactly (hinting): step down until it fits.
    float size = std::floor(baseSize_ * (width - 2) / natural);
    // For a base size of 26, a natural width of 300 and a room of 242, the first try is floor(26 *
    // 240 / 300) = 20. At most eight sizes are measured, and the minimum size wins even if the
    // text is still too wide.
    for (int i = 0; i < 8 && size > minFontSize; ++i, --size) {
        t->fontSize = size;
        if (t->GetLayout(1e6f, 1e6f, scale).width <= width - 2) return t->fontSize != before;
    }
    t->fontSize = std::max(minFontSize, size);
    return t->fontSize != before;
}

void ScaleToFit::LateUpdate() {
    auto* rt = gameObject().GetComponent<RectTransform>();
    const Transform* parent = transform().parent();
    auto* prt = parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!rt || !prt) return;
    const Rect own = rt->rect(), room = prt->rect();
    if (own.width <= 0 || own.height <= 0) return;
    // The 1 in the list means an object is shrunk but never enlarged. An object of 600x800 in a
    // room of 540x960 with margin 20 gets min(1, 500/600, 920/800), about 0.83.
    const float s = std::min({1.0f, (room.width - 2 * margin) / own.width, (room.height - 2 * margin) / own.height});
    if (s > 0 && std::fabs(transform().localScale().x - s) > 0.001f) transform().SetLocalScale({s, s, 1});
}

const std::vector<ScreenStrip*>& ScreenStrip::Active() {
    return Strips();
}

ScreenStrip::~ScreenStrip() {
    OnDisable();
}

void ScreenStrip::OnEnable() {
    Strips().push_back(this);
}

void ScreenStrip::OnDisable() {
    auto& l = Strips();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

float ScreenStrip::BottomPixels(int width, int height) {
    float px = 0;
    for (ScreenStrip* s : Strips()) {
        auto* rt = s->gameObject().GetComponent<RectTransform>();
        Canvas* c = CanvasOf(s->gameObject());
        if (!rt || !c || !c->enabled() || !c->gameObject().activeInHierarchy()) continue;
        // Strips overlap at the bottom edge, so the tallest counts and not their sum. ScaleFor is
        // used because the strip's canvas may not have been laid out for this screen size yet.
        px = std::max(px, rt->sizeDelta.y * c->ScaleFor(width, height));
    }
    return px;
}

}  // namespace engine::ui
