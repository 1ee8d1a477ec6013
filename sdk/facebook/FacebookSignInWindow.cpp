#include "sdk/facebook/FacebookSignInWindow.h"

#include "engine/ui/BackKey.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "sdk/facebook/Facebook.h"

namespace sdk {
namespace {

using engine::ui::TextAnchor;
using engine::ui::UiFactory;

constexpr engine::Color kBlue = engine::Color::Hex(0x1877F2);
constexpr engine::Color kPanel = engine::Color::Hex(0xFFFFFF);
constexpr engine::Color kInk = engine::Color::Hex(0x1C1E21);
constexpr engine::Color kGrey = engine::Color::Hex(0x65676B);
constexpr engine::Color kField = engine::Color::Hex(0xF0F2F5);
constexpr engine::Color kChip = engine::Color::Hex(0xE7F0FD);

// The one window slot, null while no window is open. It is a Ref rather than a plain pointer, and
// its users test get() before touching the object.
engine::Ref<engine::GameObject>& Current() {
    static engine::Ref<engine::GameObject> window;
    return window;
}

// The object must carry a RectTransform, because the result is dereferenced without a test.
engine::ui::RectTransform& Rect(engine::GameObject& go) {
    return *go.GetComponent<engine::ui::RectTransform>();
}

// A text placed from the panel's top edge.
engine::ui::Text& TopText(engine::Transform& parent, const char* name, const std::string& text, float size,
                          engine::Color color, float y, float height, bool bold = false) {
    auto& t = UiFactory::CreateText(parent, name, text, size, color, TextAnchor::MiddleLeft);
    if (bold) t.fontStyle = engine::ui::FontStyle::Bold;
    t.horizontalOverflow = engine::ui::HorizontalWrapMode::Wrap;
    auto& r = Rect(t.gameObject());
    // Anchored to both top corners, so the width follows the parent: a sizeDelta of -48 leaves 24
    // on each side, 432 in the 480 wide panel. `y` counts downwards from the top edge and is
    // therefore negated.
    r.SetAnchors({0, 1}, {1, 1});
    r.pivot = {0.5f, 1};
    r.anchoredPosition = {0, -y};
    r.sizeDelta = {-48, height};
    return t;
}

engine::ui::Button& FlatButton(engine::Transform& parent, const char* name, const std::string& label,
                               engine::Color fill, engine::Color ink, float size) {
    auto& b = UiFactory::CreateButton(parent, name, label);
    if (auto* img = b.gameObject().GetComponent<engine::ui::Image>()) img->color = fill;
    if (auto* t = b.gameObject().GetComponentInChildren<engine::ui::Text>(true)) {
        t->color = ink;
        t->fontSize = size;
        t->fontStyle = engine::ui::FontStyle::Bold;
    }
    return b;
}

engine::ui::InputField& FieldAt(engine::Transform& parent, const char* name, const std::string& placeholder,
                                float y, engine::ui::InputField::ContentType type) {
    auto& f = UiFactory::CreateInputField(parent, name, placeholder, type);
    if (auto* bg = f.gameObject().GetComponent<engine::ui::Image>()) bg->color = kField;
    if (auto* t = f.textComponent.get()) {
        t->color = kInk;
        t->fontSize = 20;
    }
    // The placeholder is held as a more general type, so the cast is needed to reach the font
    // size; one that is not a Text keeps its own look.
    if (auto* p = dynamic_cast<engine::ui::Text*>(f.placeholder.get())) {
        p->color = kGrey;
        p->fontSize = 20;
    }
    // Placed like TopText, so fields and texts share one left edge and one way of counting `y`.
    auto& r = Rect(f.gameObject());
    r.SetAnchors({0, 1}, {1, 1});
    r.pivot = {0.5f, 1};
    r.anchoredPosition = {0, -y};
    r.sizeDelta = {-48, 50};
    return f;
}

}  // namespace

void OpenFacebookSignInWindow(std::weak_ptr<DesktopFacebook> facebook, const std::vector<std::string>& permissions) {
    CloseFacebookSignInWindow();
    auto& canvas = UiFactory::CreateCanvas(kFacebookSignInWindowName, 1000, {540, 960}, 0.5f);
    auto& root = canvas.gameObject();
    engine::DontDestroyOnLoad(root);
    Current() = root;

    // The backdrop takes every tap outside the panel: nothing below can be used meanwhile.
    auto& dim = UiFactory::CreatePanel(root.transform(), "Backdrop", engine::Color(0, 0, 0, 0.6f), false);
    Rect(dim.gameObject()).Stretch();
    auto& panel = UiFactory::CreatePanel(root.transform(), "Panel", kPanel, true);
    Rect(panel.gameObject()).Place({0.5f, 0.5f}, {0, 0}, {480, 500});
    auto& p = panel.transform();

    auto& bar = UiFactory::CreatePanel(p, "Header", kBlue, true);
    auto& barRect = Rect(bar.gameObject());
    barRect.SetAnchors({0, 1}, {1, 1});
    barRect.pivot = {0.5f, 1};
    barRect.anchoredPosition = {0, 0};
    barRect.sizeDelta = {0, 64};
    auto& mark = UiFactory::CreateText(bar.transform(), "Title", "facebook  \u00B7  test sign-in", 24,
                                       engine::Color::white(), TextAnchor::MiddleCenter);
    mark.fontStyle = engine::ui::FontStyle::Bold;
    Rect(mark.gameObject()).Stretch();

    std::string asked;
    for (const auto& perm : permissions) asked += (asked.empty() ? "" : ", ") + perm;
    TopText(p, "Asks", "The game asks for: " + (asked.empty() ? std::string("public_profile") : asked), 18,
            kGrey, 76, 44);
    TopText(p, "Pick", "Choose a test identity, or type one", 19, kInk, 124, 28, true);

    auto& users = UiFactory::CreateObject(p, "Users");
    auto& usersRect = Rect(users);
    usersRect.SetAnchors({0, 1}, {1, 1});
    usersRect.pivot = {0.5f, 1};
    usersRect.anchoredPosition = {0, -160};
    usersRect.sizeDelta = {-48, 48};

    auto& name = FieldAt(p, "Name", "Name", 222, engine::ui::InputField::ContentType::Standard);
    auto& email = FieldAt(p, "Email", "E-mail (optional)", 284, engine::ui::InputField::ContentType::EmailAddress);
    auto& hint = TopText(p, "Hint", "", 17, kGrey, 342, 26);
    engine::Ref<engine::ui::InputField> nameRef(name), emailRef(email);
    engine::Ref<engine::ui::Text> hintRef(hint);

    const auto& list = DesktopFacebook::TestUsers();
    const float gap = 8, count = static_cast<float>(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& u = list[i];
        auto& b = FlatButton(users.transform(), ("User" + std::to_string(i)).c_str(), u.name, kChip, kBlue, 17);
        auto& r = Rect(b.gameObject());
        const float f0 = i / count, f1 = (i + 1) / count;
        r.SetAnchors({f0, 0}, {f1, 1});
        r.SetOffsets({i == 0 ? 0 : gap / 2, 0}, {i + 1 == list.size() ? 0 : -gap / 2, 0});
        b.onClick.Add([u, nameRef, emailRef, hintRef] {
            if (auto* n = nameRef.get()) n->SetText(u.name);
            if (auto* e = emailRef.get()) e->SetText(u.email);
            if (auto* h = hintRef.get()) h->SetText(u.email.empty() ? "This profile shares no e-mail address." : "");
        });
    }

    auto& cancel = FlatButton(p, "Cancel", "Cancel", kField, kInk, 22);
    panel.gameObject().AddComponent<engine::ui::BackAction>().controls.emplace_back(cancel.gameObject());  // back cancels
    Rect(cancel.gameObject()).Place({0, 0}, {24, 24}, {204, 64});
    auto& ok = FlatButton(p, "Continue", "Continue", kBlue, engine::Color::white(), 22);
    Rect(ok.gameObject()).Place({1, 0}, {-24, 24}, {204, 64});

    cancel.onClick.Add([facebook] {
        if (auto fb = facebook.lock()) fb->CancelSignIn();
    });
    ok.onClick.Add([facebook, nameRef, emailRef, hintRef] {
        auto* n = nameRef.get();
        const std::string typed = n ? n->text() : std::string();
        if (typed.find_first_not_of(" \t") == std::string::npos) {
            if (auto* h = hintRef.get()) h->SetText("Type a name or pick a test identity.");
            return;
        }
        auto* e = emailRef.get();
        if (auto fb = facebook.lock()) fb->CompleteSignIn({typed, e ? e->text() : std::string()});
    });
}

// Resetting the slot makes IsFacebookSignInWindowOpen answer false at once. With no window open
// the call changes nothing.
void CloseFacebookSignInWindow() {
    if (auto* go = Current().get()) engine::Destroy(*go);
    Current().reset();
}

bool IsFacebookSignInWindowOpen() {
    return Current().get() != nullptr;
}

}  // namespace sdk
