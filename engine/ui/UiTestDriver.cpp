/*
 * Turns widget paths into pointer, key and text calls on one EventSystem, and reads the resulting
 * state back. Click and Drag ask IsVisible first and then ScreenCenter for a pixel position; Type
 * builds on Click. Paths are looked up again on each call, so no widget pointer is held between
 * calls. Only Drag and Step advance the runtime, so anything that needs a frame after another call
 * has to wait for Step.
 */
#include "engine/ui/UiTestDriver.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

UiTestDriver::UiTestDriver() : es_(&EventSystem::Ensure()) {
    es_->readInput = false;
}

GameObject* UiTestDriver::Find(const std::string& path) const {
    const size_t slash = path.find('/');
    const std::string root = path.substr(0, slash);
    GameObject* found = nullptr;
    ForEachGameObject(
        [&](GameObject& go) {
            // Only parentless objects can match the root name. When two roots share that name, one
            // without the child path leaves `found` null and the search goes on.
            if (found || go.transform().parent() || go.name != root) return;
            if (slash == std::string::npos) {
                found = &go;
            } else if (Transform* t = go.transform().Find(path.substr(slash + 1))) {
                found = &t->gameObject();
            }
        },
        true);
    return found;
}

bool UiTestDriver::ScreenCenter(const std::string& path, Vector2& out) const {
    Canvas::UpdateAllLayouts();
    GameObject* go = Find(path);
    if (!go) return false;
    auto* rt = go->GetComponent<RectTransform>();
    Canvas* c = CanvasOf(*go);
    if (!rt || !c) return false;
    // The rect is in canvas units and the scale turns it into pixels: a centre of (270, 480) at
    // scale 2 gives (540, 960).
    out = rt->worldRect().center() * c->scale();
    return true;
}

bool UiTestDriver::Click(const std::string& path) {
    Vector2 p;
    if (!IsVisible(path) || !ScreenCenter(path, p)) return false;
    GameObject* target = Find(path);
    // The hit test runs before any event is sent, so a covered widget gets nothing. A hit on a
    // descendant, such as a button's label, counts as the widget.
    Graphic* hit = es_->Raycast(p);
    if (!hit ||
        !(hit->gameObject().transform().IsChildOf(target->transform()) || &hit->gameObject() == target))
        return false;
    es_->PointerMove(p);
    es_->PointerDown(p);
    es_->PointerUp(p);
    return true;
}

bool UiTestDriver::Type(const std::string& path, const std::string& utf8) {
    if (!Click(path)) return false;
    es_->TextInput(utf8);
    // The text goes to whatever the click left selected; the result tells whether that was this
    // very object.
    return es_->selected() == Find(path);
}

void UiTestDriver::Key(engine::Key key, bool shift, bool ctrl) {
    es_->KeyDown(key, shift, ctrl);
}
void UiTestDriver::Compose(const std::string& utf8, int cursor) {
    es_->Composition(utf8, cursor);
}
void UiTestDriver::TextInput(const std::string& utf8) {
    es_->TextInput(utf8);
}
void UiTestDriver::PointerDown(Vector2 p) {
    es_->PointerDown(p);
}
void UiTestDriver::PointerMove(Vector2 p) {
    es_->PointerMove(p);
}
void UiTestDriver::PointerUp(Vector2 p) {
    es_->PointerUp(p);
}

// Unlike Click, this makes no hit test at the start point. With `release` false the pointer stays
// down, and the caller ends the drag with PointerUp.
bool UiTestDriver::Drag(const std::string& path, Vector2 delta, int steps, bool release) {
    Vector2 p;
    if (!IsVisible(path) || !ScreenCenter(path, p)) return false;
    es_->PointerMove(p);
    es_->PointerDown(p);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Each position is computed from the start, so rounding does not add up: a delta of 80 in
        // 8 steps moves to 10, 20 and so on up to 80. A frame runs after each move if there is a
        // runtime.
        es_->PointerMove(p + delta * (static_cast<float>(i) / steps));
        if (Runtime* rt = Runtime::TryCurrent()) rt->Step();
    }
    if (release) es_->PointerUp(p + delta);
    return true;
}

std::string UiTestDriver::GetText(const std::string& path) const {
    GameObject* go = Find(path);
    if (!go) return {};
    // The input field is asked first, so its own text wins over a Text on or below the object.
    if (auto* f = go->GetComponent<InputField>()) return f->text();
    if (auto* t = go->GetComponent<Text>()) return t->text();
    if (auto* t = go->GetComponentInChildren<Text>(true)) return t->text();
    return {};
}

bool UiTestDriver::IsVisible(const std::string& path) const {
    GameObject* go = Find(path);
    if (!go || !go->activeInHierarchy()) return false;
    Canvas* c = CanvasOf(*go);
    if (!c || !c->isActiveAndEnabled()) return false;
    Canvas::UpdateAllLayouts();
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) return false;
    Rect r = rt->worldRect();
    if (r.width <= 0 || r.height <= 0) return false;
    // Intersects `r` with `m`: a span of 0 to 100 against 60 to 200 leaves x 60, width 40. Without
    // overlap the size becomes 0, not negative.
    const auto clipTo = [&](const Rect& m) {
        const float x0 = std::max(r.x, m.x), y0 = std::max(r.y, m.y);
        const float x1 = std::min(r.xMax(), m.xMax()), y1 = std::min(r.yMax(), m.yMax());
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    };
    clipTo({0, 0, c->size().x, c->size().y});
    for (const Transform* t = &go->transform(); t; t = t->parent()) {
        const GameObject& g = t->gameObject();
        for (auto* cg : g.GetComponents<CanvasGroup>())
            if (cg->enabled() && cg->alpha <= 0.001f) return false;
        // A mask on the widget itself does not clip it, only masks on its ancestors do, up to and
        // including the canvas object.
        if (t != &go->transform())
            if (auto* m = g.GetComponent<RectMask2D>(); m && m->enabled())
                if (auto* mrt = g.GetComponent<RectTransform>()) clipTo(mrt->worldRect());
        if (&g == &c->gameObject()) break;
    }
    return r.width > 0 && r.height > 0;
}

void UiTestDriver::Step(int frames) {
    if (Runtime* rt = Runtime::TryCurrent()) rt->RunFrames(frames);
}

}  // namespace engine::ui
