#include "engine/ui/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

// Rectangles below are window pixels with the origin bottom-left (as the event system sees
// them) until a fault is written, which turns them top-left.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
Rect Union(const Rect& a, const Rect& b) {
    if (a.width <= 0 || a.height <= 0) return b;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.xMax(), b.xMax()) - x0, std::max(a.yMax(), b.yMax()) - y0};
}
bool Empty(const Rect& r) {
    return r.width <= 0 || r.height <= 0;
}
bool Overlap(const Rect& a, const Rect& b, float tol) {
    const Rect i = Intersect(a, b);
    return i.width > tol && i.height > tol;
}
// Whether `inner` lies inside `outer`, allowing `tol` pixels past each edge.
bool Inside(const Rect& inner, const Rect& outer, float tol) {
    return inner.x >= outer.x - tol && inner.y >= outer.y - tol && inner.xMax() <= outer.xMax() + tol &&
           inner.yMax() <= outer.yMax() + tol;
}
Rect Scaled(const Rect& r, float s) {
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

bool IsUnder(const GameObject* go, const GameObject* ancestor) {
    return go && ancestor && (go == ancestor || go->transform().IsChildOf(ancestor->transform()));
}
bool Related(const GameObject* a, const GameObject* b) {
    return IsUnder(a, b) || IsUnder(b, a);
}

// The object a tap on this object's graphic goes to: its click handler, else its press handler,
// else its drag handler (a scroll view), as the event system looks them up.
GameObject* TapTarget(GameObject* go) {
    if (GameObject* h = GetEventHandler<IPointerClickHandler>(go)) return h;
    if (GameObject* h = GetEventHandler<IPointerDownHandler>(go)) return h;
    return GetEventHandler<IDragHandler>(go);
}

struct Control {
    GameObject* go = nullptr;
    int order = 0;  // drawing order of its object (later draws over earlier)
    Rect hit{};  // union of its graphics' hit rects, clipped by masks and the window
    bool takesTaps = true;
};

struct ShownText {
    Text* text = nullptr;
    int order = 0;
    Rect glyphs{};  // where the laid-out lines draw
};

struct Walk {
    const LayoutCheckOptions& opt;
    Rect window;
    std::map<GameObject*, size_t> controlIndex;
    std::vector<Control> controls;
    std::vector<ShownText> texts;
    std::vector<LayoutFault> faults;
    std::map<const GameObject*, int> order;  // every object walked, in drawing order

    Rect TopLeft(const Rect& r) const { return {r.x, window.height - r.yMax(), r.width, r.height}; }
    void Add(LayoutFaultKind kind, const GameObject& a, const Rect& ra, std::string other, const Rect& rb,
             std::string detail) {
        faults.push_back({kind, ObjectPath(a), std::move(other), TopLeft(ra), TopLeft(rb), std::move(detail)});
    }

    // Mirrors the canvas's hit test: inactive objects and groups that pass raycasts end the
    // branch for taps; masks clip both taps and drawing. `clip` is in pixels.
    void Node(GameObject& go, const Canvas& canvas, Rect clip, bool hittable, float alpha,
              const GameObject* clipMask, bool scrollMask) {
        if (!go.activeSelf()) return;
        order.emplace(&go, static_cast<int>(order.size()));
        auto* rt = go.GetComponent<RectTransform>();
        for (auto* g : go.GetComponents<CanvasGroup>())
            if (g->enabled()) {
                if (!g->blocksRaycasts) hittable = false;
                alpha *= g->alpha;
            }
        const float s = canvas.scale();
        if (rt)
            if (auto* m = go.GetComponent<RectMask2D>(); m && m->enabled()) {
                clip = Intersect(clip, Scaled(rt->worldRect(), s));
                clipMask = &go;
                // A scroll view's viewport cuts its rows by design: the player scrolls to them.
                const GameObject* parent = go.transform().parent() ? &go.transform().parent()->gameObject() : nullptr;
                scrollMask = go.GetComponent<ScrollRect>() || (parent && parent->GetComponent<ScrollRect>());
            }
        if (rt) {
            const Rect world = Scaled(rt->worldRect(), s);
            for (Graphic* g : rt->parts().graphics) {
                if (!g->enabled()) continue;
                if (hittable && g->raycastTarget)
                    if (GameObject* target = TapTarget(&go)) {
                        const Rect hit = Intersect(world, clip);
                        if (!Empty(hit)) {
                            auto [it, added] = controlIndex.emplace(target, controls.size());
                            if (added) controls.push_back({target, order.count(target) ? order[target] : order[&go], {}});
                            controls[it->second].hit = Union(controls[it->second].hit, hit);
                        }
                    }
                if (auto* t = dynamic_cast<Text*>(g); t && alpha * t->color.a * t->tint.a > 0.001f)
                    CheckText(*t, *rt, canvas, clip, clipMask, scrollMask);
            }
        }
        Transform& t = go.transform();
        for (int i = 0; i < t.childCount(); ++i)
            Node(t.GetChild(i).gameObject(), canvas, clip, hittable, alpha, clipMask, scrollMask);
    }

    void CheckText(Text& text, const RectTransform& rt, const Canvas& canvas, const Rect& clip,
                   const GameObject* clipMask, bool scrollMask) {
        if (text.text().empty()) return;
        const float s = canvas.scale();
        const Rect r = rt.rect();
        const Rect world = Scaled(rt.worldRect(), s);
        const TextLayout& layout = text.GetLayout(r.width, r.height, s);
        if (layout.lines.empty()) return;
        // The block the lines cover, from the rect's top-left corner (units, y down), placed
        // where the rect shows (an animation's scale included).
        float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
        for (const TextLine& l : layout.lines) {
            if (l.width <= 0) continue;
            bx0 = std::min(bx0, l.x), bx1 = std::max(bx1, l.x + l.width);
            by0 = std::min(by0, l.top), by1 = std::max(by1, l.top + l.height);
        }
        if (bx1 < bx0) return;  // only spaces
        const float sx = r.width > 0 ? world.width / (r.width * s) : 1, sy = r.height > 0 ? world.height / (r.height * s) : 1;
        const Rect glyphs{world.x + bx0 * s * sx, world.yMax() - by1 * s * sy, (bx1 - bx0) * s * sx,
                          (by1 - by0) * s * sy};
        if (Empty(Intersect(Intersect(glyphs, clip), window))) return;  // scrolled, masked or off in full
        texts.push_back({&text, order[&text.gameObject()], glyphs});

        const float tol = opt.tolerance / s;
        char buf[160];
        if (layout.truncated) {
            std::snprintf(buf, sizeof buf, "%zu of its lines fit the rect's height", layout.lines.size());
            Add(LayoutFaultKind::TextCut, text.gameObject(), world, "", {}, buf);
        }
        if (layout.width > r.width + tol || layout.height > r.height + tol) {
            std::snprintf(buf, sizeof buf, "text measures %.0f x %.0f in a rect of %.0f x %.0f (canvas units)",
                          layout.width, layout.height, r.width, r.height);
            Add(LayoutFaultKind::TextOverflow, text.gameObject(), world, "", glyphs, buf);
        }
        // A line that starts neither after a space nor after a line break splits a word.
        std::u32string chars;
        for (const RichRun& run : text.runs()) chars += run.text;
        for (size_t i = 1; i < layout.lines.size(); ++i) {
            const int first = layout.lines[i].firstChar;
            if (first <= 0 || first > static_cast<int>(chars.size())) continue;
            const char32_t before = chars[static_cast<size_t>(first) - 1];
            if (before != U' ' && before != U'\t' && before != U'\n' && before != 0x200B) {
                Add(LayoutFaultKind::TextCut, text.gameObject(), world, "", {}, "a word is broken across two lines");
                break;
            }
        }
        // A row of a scroll view partly scrolled out of its viewport is cut by design.
        const bool scrolledOut = clipMask && scrollMask && !Inside(glyphs, clip, opt.tolerance);
        if (!scrolledOut && !Inside(glyphs, window, opt.tolerance))
            Add(LayoutFaultKind::TextCut, text.gameObject(), glyphs, "window", window, "text runs off the window");
        else if (clipMask && !scrollMask && !Inside(glyphs, clip, opt.tolerance))
            Add(LayoutFaultKind::TextCut, text.gameObject(), glyphs, ObjectPath(*clipMask), clip,
                "text is clipped by the mask");
    }

    // The object a tap at this point reaches, as the event system resolves it; `graphic` is
    // what the hit test found (null: nothing).
    GameObject* TapAt(Vector2 p, GameObject*& graphic) const {
        for (Canvas* c : Canvas::SortedForRaycast())
            if (Graphic* g = c->Raycast(p)) {
                graphic = &g->gameObject();
                return TapTarget(graphic);
            }
        graphic = nullptr;
        return nullptr;
    }

    // Samples each control's hit rect: a control that no tap reaches (a screen, or a screen and
    // its controls, lie over it) takes no taps and is left out; one that panels cover in part is
    // a fault.
    void Reach() {
        for (Control& c : controls) {
            const Rect& r = c.hit;
            const int nx = std::clamp(static_cast<int>(std::ceil(r.width / 6)), 2, 24);
            const int ny = std::clamp(static_cast<int>(std::ceil(r.height / 6)), 2, 24);
            int reached = 0, others = 0;
            std::map<GameObject*, int> blockers;
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const Vector2 p{r.x + r.width * (i + 0.5f) / nx, r.y + r.height * (j + 0.5f) / ny};
                    GameObject* graphic = nullptr;
                    GameObject* target = TapAt(p, graphic);
                    if (!graphic) continue;
                    if (target && Related(target, c.go))
                        ++reached;
                    else if (target)
                        ++others;
                    else
                        ++blockers[graphic];
                }
            c.takesTaps = reached > 0;
            if (!c.takesTaps || blockers.empty()) continue;
            auto top = std::max_element(blockers.begin(), blockers.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
            Rect br{};
            if (auto* brt = top->first->GetComponent<RectTransform>())
                if (Canvas* canvas = CanvasOf(*top->first)) br = Scaled(brt->worldRect(), canvas->scale());
            Add(LayoutFaultKind::Covered, *c.go, c.hit, ObjectPath(*top->first), br,
                "part of the control is under a panel that takes the taps there");
        }
    }

    void Pairs(const Rect& safe) {
        const float tol = opt.tolerance;
        for (size_t i = 0; i < controls.size(); ++i) {
            const Control& a = controls[i];
            if (!a.takesTaps) continue;
            if (!Inside(a.hit, safe, tol))
                Add(LayoutFaultKind::OutsideSafeArea, *a.go, a.hit, "safe area", safe,
                    "the control reaches beyond the safe area");
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const Control& b = controls[j];
                if (!b.takesTaps || Related(a.go, b.go) || !Overlap(a.hit, b.hit, tol)) continue;
                Add(LayoutFaultKind::Overlap, *a.go, a.hit, ObjectPath(*b.go), b.hit, "the two controls overlap");
            }
        }
    }

    void Subjects() {
        for (const LayoutSubject& subject : opt.subjects) {
            Rect where{subject.pixels.x, window.height - subject.pixels.yMax(), subject.pixels.width,
                       subject.pixels.height};
            // A UI subject is hidden only by what draws after it; a 3D one by any of the UI.
            int subjectOrder = -1;
            if (subject.object) {
                auto it = order.find(subject.object);
                if (it == order.end()) continue;  // not shown
                subjectOrder = it->second;
            }
            if (subject.object)
                if (auto* srt = subject.object->GetComponent<RectTransform>())
                    if (Canvas* canvas = CanvasOf(*subject.object)) where = Scaled(srt->worldRect(), canvas->scale());
            if (Empty(where)) continue;
            const std::string name = subject.name.empty() ? "subject" : subject.name;
            const auto mine = [&](const GameObject* go) {
                return subject.object && Related(go, subject.object);
            };
            for (const Control& c : controls)
                if (c.takesTaps && c.order > subjectOrder && !mine(c.go) && Overlap(c.hit, where, opt.tolerance))
                    Add(LayoutFaultKind::HidesSubject, *c.go, c.hit, name, where, "the control lies over the " + name);
            // A control's own label is reported with the control.
            const auto inControl = [&](const GameObject* go) {
                return std::any_of(controls.begin(), controls.end(),
                                   [&](const Control& c) { return c.takesTaps && IsUnder(go, c.go); });
            };
            for (const ShownText& t : texts)
                if (t.order > subjectOrder && !mine(&t.text->gameObject()) && !inControl(&t.text->gameObject()) &&
                    Overlap(t.glyphs, where, opt.tolerance))
                    Add(LayoutFaultKind::HidesSubject, t.text->gameObject(), t.glyphs, name, where,
                        "the text lies over the " + name);
        }
    }
};

}  // namespace

const char* ToString(LayoutFaultKind kind) {
    switch (kind) {
        case LayoutFaultKind::OutsideSafeArea: return "outside the safe area";
        case LayoutFaultKind::Overlap: return "overlap";
        case LayoutFaultKind::Covered: return "covered";
        case LayoutFaultKind::TextOverflow: return "text overflows";
        case LayoutFaultKind::TextCut: return "text cut";
        case LayoutFaultKind::HidesSubject: return "hides the subject";
    }
    return "?";
}

namespace {
std::string RectText(const Rect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%.0f,%.0f %.0fx%.0f]", r.x, r.y, r.width, r.height);
    return buf;
}
}  // namespace

std::string Describe(const LayoutFault& f) {
    std::string s = std::string(ToString(f.kind)) + ": " + f.path + " " + RectText(f.rect);
    if (!f.otherPath.empty()) s += " / " + f.otherPath + " " + RectText(f.otherRect);
    if (!f.detail.empty()) s += " (" + f.detail + ")";
    return s;
}

std::string Describe(const std::vector<LayoutFault>& faults) {
    std::string s;
    for (const auto& f : faults) s += Describe(f) + "\n";
    return s;
}

std::string ObjectPath(const GameObject& go) {
    std::string path = go.name;
    for (const Transform* t = go.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

std::vector<LayoutFault> CheckLayout(const LayoutCheckOptions& opt) {
    Walk walk{opt, Rect{0, 0, static_cast<float>(opt.width), static_cast<float>(opt.height)}, {}, {}, {}, {}, {}};
    const auto canvases = Canvas::SortedForRaycast();
    for (Canvas* c : canvases) c->UpdateLayout(opt.width, opt.height);
    // Bottom canvas first, so that the report reads in drawing order.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        GameObject& root = (*it)->gameObject();
        if (!root.activeInHierarchy()) continue;
        walk.Node(root, **it, Rect{-1e7f, -1e7f, 2e7f, 2e7f}, true, 1, nullptr, false);
    }
    walk.Reach();
    Rect safe = walk.window;
    if (!Empty(opt.safeArea))
        safe = {opt.safeArea.x, opt.height - opt.safeArea.yMax(), opt.safeArea.width, opt.safeArea.height};
    walk.Pairs(safe);
    walk.Subjects();
    return std::move(walk.faults);
}

}  // namespace engine::ui
