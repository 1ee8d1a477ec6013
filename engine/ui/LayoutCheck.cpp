#include "engine/ui/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutMarks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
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
    Rect full{};  // the same, unclipped
    bool takesTaps = true;
    bool inScroll = false;  // a row of a scroll view (the player scrolls it off the view's edges)
};

// A main action as laid out (before clipping), with the view it shows in.
struct Primary {
    GameObject* go = nullptr;
    Rect rect{};                       // its own rect, pixels
    Rect view{};                       // what of it can be seen: masks and the window
    const ScrollRect* scroll = nullptr;  // the scroll view it is in, if any
};

// Whether a text is meant to stay on one line: a control's caption (a text right on the control
// or on its direct child), a title or caption by name, or a number.
bool OneLine(const Text& text, const std::u32string& chars) {
    if (chars.find(U'\n') != std::u32string::npos) return false;
    const GameObject& go = text.gameObject();
    const std::string& n = go.name;
    const auto endsWith = [&](std::string_view suffix) {
        return n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // A short title or caption, by name (a sentence beside a check box may take two lines).
    int words = 1;
    for (size_t i = 1; i < chars.size(); ++i) words += chars[i] != U' ' && chars[i - 1] == U' ';
    if ((endsWith("Title") || endsWith("Caption") || endsWith("Label")) && words <= 4) return true;
    // A number: digits with separators, signs and a unit letter or two at most.
    int digits = 0, other = 0;
    for (char32_t c : chars) {
        if (c >= U'0' && c <= U'9')
            ++digits;
        else if (c != U' ' && c != U',' && c != U'.' && c != U':' && c != U'+' && c != U'-' && c != U'%' && c != U'/')
            ++other;
    }
    if (digits > 0 && other <= 2) return true;
    // The caption of a button: the text on the button's object or on its direct child (a check
    // box's sentence may wrap).
    if (go.GetComponent<Button>()) return true;
    const Transform* parent = go.transform().parent();
    return parent && parent->gameObject().GetComponent<Button>();
}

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
    std::vector<Primary> primaries;
    std::vector<std::pair<GameObject*, Rect>> strips;  // active screen strips, pixels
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
              const GameObject* clipMask, bool scrollMask, const ScrollRect* scroll = nullptr) {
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
        if (auto* sr = go.GetComponent<ScrollRect>(); sr && sr->enabled()) scroll = sr;
        // A row that pages sideways (cards) shows its own arrows; its actions are not the
        // window's main action below the fold.
        const bool paged = scroll && !scroll->vertical && scroll->horizontal;
        if (rt) {
            const Rect world = Scaled(rt->worldRect(), s);
            if (auto* p = go.GetComponent<PrimaryAction>(); p && p->enabled() && !paged)
                primaries.push_back({&go, world, Intersect(clip, window), scroll});
            if (auto* st = go.GetComponent<ScreenStrip>(); st && st->enabled()) strips.push_back({&go, world});
            for (Graphic* g : rt->parts().graphics) {
                if (!g->enabled()) continue;
                if (auto* img = dynamic_cast<Image*>(g); img && alpha * img->color.a > 0.001f)
                    CheckPicture(*img, world, clip);
            }
            for (Graphic* g : rt->parts().graphics) {
                if (!g->enabled()) continue;
                if (hittable && g->raycastTarget)
                    if (GameObject* target = TapTarget(&go)) {
                        const Rect hit = Intersect(world, clip);
                        if (!Empty(hit)) {
                            auto [it, added] = controlIndex.emplace(target, controls.size());
                            if (added) controls.push_back({target, order.count(target) ? order[target] : order[&go], {}});
                            controls[it->second].hit = Union(controls[it->second].hit, hit);
                            controls[it->second].full = Union(controls[it->second].full, world);
                            controls[it->second].inScroll = clipMask && scrollMask;
                        }
                    }
                if (auto* t = dynamic_cast<Text*>(g); t && alpha * t->color.a * t->tint.a > 0.001f)
                    CheckText(*t, *rt, canvas, clip, clipMask, scrollMask);
            }
        }
        Transform& t = go.transform();
        for (int i = 0; i < t.childCount(); ++i)
            Node(t.GetChild(i).gameObject(), canvas, clip, hittable, alpha, clipMask, scrollMask, scroll);
    }

    // A picture (a texture, not a plain or framed panel) stretched to another aspect than its own.
    void CheckPicture(const Image& img, const Rect& world, const Rect& clip) {
        // A sliced sprite without borders stretches as a simple one does (a circle in a panel).
        const bool borders =
            img.sprite && img.sprite->border.x + img.sprite->border.y + img.sprite->border.z + img.sprite->border.w > 0;
        const bool stretched = img.type == Image::Type::Simple || (img.type == Image::Type::Sliced && img.sprite && !borders);
        if (!stretched || img.preserveAspect || Empty(Intersect(world, clip))) return;
        float tw = 0, th = 0;
        if (img.sprite) {
            if (borders) return;
            tw = img.sprite->rect.width, th = img.sprite->rect.height;
        } else if (img.texture) {
            tw = img.texture->width() * img.uvRect.width, th = img.texture->height() * img.uvRect.height;
        }
        if (tw < 8 || th < 8 || world.width < 8 || world.height < 8) return;
        const float ww = world.width, wh = world.height;
        const float ratio = (ww / wh) / (tw / th);
        if (std::fabs(std::log(ratio)) <= std::log1p(opt.aspectTolerance)) return;
        char buf[160];
        std::snprintf(buf, sizeof buf, "a %.0f x %.0f picture drawn %.0f x %.0f pixels (%.2f times as wide for its height)",
                      tw, th, ww, wh, ratio);
        Add(LayoutFaultKind::Distorted, img.gameObject(), world, "", {}, buf);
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
        Crowded(text, glyphs, s);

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
        if (layout.lines.size() > 1 && OneLine(text, chars)) {
            std::snprintf(buf, sizeof buf, "a one-line text breaks into %zu lines", layout.lines.size());
            Add(LayoutFaultKind::TextWraps, text.gameObject(), glyphs, "", world, buf);
        }
        // A button's label keeps clear of the button's frame.
        if (const Transform* pt = text.gameObject().transform().parent()) {
            GameObject* parent = &pt->gameObject();
            auto* prt = parent->GetComponent<RectTransform>();
            auto* frame = parent->GetComponent<Image>();
            if (prt && frame && frame->enabled() && frame->color.a > 0.05f &&
                GetEventHandler<IPointerClickHandler>(parent) == parent) {
                const Rect box = Scaled(prt->worldRect(), s);
                const float pad = opt.labelPadding * s;
                if (glyphs.width > 0 && box.width > 2 * pad &&
                    (glyphs.x < box.x + pad - 0.5f || glyphs.xMax() > box.xMax() - pad + 0.5f))
                    Add(LayoutFaultKind::LabelCramped, text.gameObject(), glyphs, ObjectPath(*parent), box,
                        "the label touches its button's frame");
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
            for (auto it = blockers.begin(); it != blockers.end();)
                it = InStrip(it->first) ? blockers.erase(it) : std::next(it);
            if (!c.takesTaps || blockers.empty() || InStrip(c.go)) continue;
            auto top = std::max_element(blockers.begin(), blockers.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
            Rect br{};
            if (auto* brt = top->first->GetComponent<RectTransform>())
                if (Canvas* canvas = CanvasOf(*top->first)) br = Scaled(brt->worldRect(), canvas->scale());
            Add(LayoutFaultKind::Covered, *c.go, c.hit, ObjectPath(*top->first), br,
                "part of the control is under a panel that takes the taps there");
        }
    }

    bool InStrip(const GameObject* go) const {
        return std::any_of(strips.begin(), strips.end(), [&](const auto& s) { return IsUnder(go, s.first); });
    }

    void Pairs(const Rect& safe) {
        const float tol = opt.tolerance;
        for (size_t i = 0; i < controls.size(); ++i) {
            const Control& a = controls[i];
            const bool stripA = InStrip(a.go);
            // Under the banner whether or not a tap still reaches it.
            for (const auto& [strip, rect] : strips)
                if (!stripA && Overlap(a.hit, rect, tol))
                    Add(LayoutFaultKind::UnderBanner, *a.go, a.hit, ObjectPath(*strip), rect,
                        "the control lies under the banner");
            if (!a.takesTaps) continue;
            if (!Inside(a.hit, safe, tol))
                Add(LayoutFaultKind::OutsideSafeArea, *a.go, a.hit, "safe area", safe,
                    "the control reaches beyond the safe area");
            else
                Edges(a, safe);
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const Control& b = controls[j];
                if (stripA || InStrip(b.go)) continue;
                if (!b.takesTaps || Related(a.go, b.go) || !Overlap(a.hit, b.hit, tol)) continue;
                Add(LayoutFaultKind::Overlap, *a.go, a.hit, ObjectPath(*b.go), b.hit, "the two controls overlap");
            }
        }
    }

    // A control that takes taps (not a view that only drags) keeps a margin from the edges; one
    // spanning the window both ways (a backdrop) and the banner's own strip are exempt.
    void Edges(const Control& c, const Rect& safe) {
        if (!GetEventHandler<IPointerClickHandler>(c.go) && !GetEventHandler<IPointerDownHandler>(c.go)) return;
        if (InStrip(c.go)) return;
        if (!Inside(c.full, c.hit, opt.tolerance)) return;  // partly scrolled out of its view: cut by design
        if (c.hit.width >= safe.width * 0.9f && c.hit.height >= safe.height * 0.9f) return;
        Canvas* canvas = CanvasOf(*c.go);
        const float m = opt.edgeMargin * (canvas ? canvas->scale() : 1) - opt.tolerance;
        const char* side = nullptr;
        // The banner's strip is an edge of what the screen has.
        float bottom = safe.y;
        for (const auto& [strip, rect] : strips)
            if (rect.x <= safe.x + 1 && rect.xMax() >= safe.xMax() - 1) bottom = std::max(bottom, rect.yMax());
        if (c.hit.x < safe.x + m) side = "left";
        else if (c.hit.xMax() > safe.xMax() - m) side = "right";
        else if (c.inScroll) side = nullptr;  // scrolled up or down to, not resting at the edge
        else if (c.hit.y < bottom + m && c.hit.y >= bottom - opt.tolerance) side = bottom > safe.y ? "banner's" : "bottom";
        else if (c.hit.yMax() > safe.yMax() - m) side = "top";
        if (!side) return;
        Add(LayoutFaultKind::NearEdge, *c.go, c.hit, "window", safe,
            std::string("the control is nearer than the margin to the ") + side + " edge");
    }

    // A window's main actions: when none shows in full at the scroll position it opens with,
    // the first is reported unless its view shows a scroll bar (and the options allow that).
    void Primaries() {
        std::map<const void*, std::vector<const Primary*>> groups;  // by scroll view, else by canvas
        for (const Primary& p : primaries) {
            const void* key = p.scroll ? static_cast<const void*>(p.scroll) : static_cast<const void*>(CanvasOf(*p.go));
            groups[key].push_back(&p);
        }
        for (const auto& [key, list] : groups) {
            const bool oneInView = std::any_of(list.begin(), list.end(), [&](const Primary* p) {
                return Inside(p->rect, p->view, opt.tolerance + 1);
            });
            if (oneInView) continue;
            const Primary& p = *list.front();
            bool affordance = false;
            if (p.scroll)
                if (Scrollbar* bar = p.scroll->verticalScrollbar.get())
                    affordance = bar->gameObject().activeInHierarchy() && bar->enabled() && bar->size() < 0.999f;
            if (affordance && !opt.primaryInFirstView) continue;
            Add(LayoutFaultKind::PrimaryOutOfView, *p.go, p.rect, p.scroll ? ObjectPath(p.scroll->gameObject()) : "window",
                p.view,
                affordance ? "the main action is outside the first view (the view scrolls, but the window must open with it in view)"
                           : "the main action is outside the first view and nothing shows that the view scrolls");
        }
    }

    // A text that touches a progress bar beside it (a sibling that is a filled image or the track
    // of one): the glyphs keep `labelPadding` units clear of it.
    void Crowded(const Text& text, const Rect& glyphs, float s) {
        const Transform* parent = text.gameObject().transform().parent();
        if (!parent) return;
        const float pad = opt.labelPadding * s;
        const Rect around{glyphs.x - pad, glyphs.y - pad, glyphs.width + 2 * pad, glyphs.height + 2 * pad};
        for (int i = 0; i < parent->childCount(); ++i) {
            const GameObject& sib = parent->GetChild(i).gameObject();
            if (&sib == &text.gameObject() || !sib.activeSelf()) continue;
            auto* img = sib.GetComponent<Image>();
            auto* srt = sib.GetComponent<RectTransform>();
            if (!img || !srt || !img->enabled() || img->color.a < 0.05f || sib.GetComponent<Text>()) continue;
            bool bar = img->type == Image::Type::Filled;
            for (int c = 0; !bar && c < sib.transform().childCount(); ++c)
                if (auto* fill = sib.transform().GetChild(c).gameObject().GetComponent<Image>())
                    bar = fill->type == Image::Type::Filled;
            if (!bar) continue;
            const Rect r = Scaled(srt->worldRect(), s);
            if (Inside(glyphs, r, opt.tolerance)) continue;  // a backdrop behind the text
            if (!Overlap(around, r, opt.tolerance)) continue;
            Add(LayoutFaultKind::Overlap, text.gameObject(), glyphs, ObjectPath(sib), r,
                "the text touches the progress bar beside it");
        }
    }

    // Two texts drawn over each other (a title over its subtitle).
    void TextPairs() {
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j) {
                const ShownText &a = texts[i], &b = texts[j];
                // Texts of one group (a card's title and subtitle); a drop shadow is meant to.
                const Transform* pa = a.text->gameObject().transform().parent();
                if (!pa || pa != b.text->gameObject().transform().parent()) continue;
                if (a.text->gameObject().name.find("Shadow") != std::string::npos ||
                    b.text->gameObject().name.find("Shadow") != std::string::npos)
                    continue;
                if (!Overlap(a.glyphs, b.glyphs, opt.tolerance)) continue;
                Add(LayoutFaultKind::Overlap, a.text->gameObject(), a.glyphs, ObjectPath(b.text->gameObject()), b.glyphs,
                    "the two texts are drawn over each other");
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
        case LayoutFaultKind::TextWraps: return "one-line text wraps";
        case LayoutFaultKind::LabelCramped: return "label touches its frame";
        case LayoutFaultKind::PrimaryOutOfView: return "main action out of view";
        case LayoutFaultKind::UnderBanner: return "under the banner";
        case LayoutFaultKind::Distorted: return "picture distorted";
        case LayoutFaultKind::NearEdge: return "near the edge";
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
    Walk walk{opt, Rect{0, 0, static_cast<float>(opt.width), static_cast<float>(opt.height)}, {}, {}, {}, {}, {}, {}, {}};
    const auto canvases = Canvas::SortedForRaycast();
    for (Canvas* c : canvases) c->UpdateLayout(opt.width, opt.height);
    // Texts that keep one line by stepping their size down do so at the next frame on this screen:
    // check what the player sees then, not the frame between.
    bool refitted = false;
    for (Canvas* c : canvases)
        for (auto* fit : c->gameObject().GetComponentsInChildren<FitTextToWidth>())
            refitted = fit->Fit() || refitted;
    if (refitted)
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
    walk.Primaries();
    walk.TextPairs();
    walk.Subjects();
    return std::move(walk.faults);
}

}  // namespace engine::ui
