/*
 * Carries the dialogs' plain texts, pictures and flags to the engine's widgets, and taps back from
 * them. Callers write fields on the shell elements, whose LateUpdate copies them to the engine
 * component on the same object. A tap runs the other way, from the engine button through
 * ShellButton::Click to the listeners a dialog registered. Whether a dialog shows is held in its
 * object's own active flag, with no second state to keep in step.
 */
#include "platform/ui/shell/Dialogs.h"

#include "engine/audio/Feedback.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace platform {

void ShellText::LateUpdate() {
    auto* shown = GetComponent<engine::ui::Text>();
    if (!shown) return;
    if (shown->text() != text) shown->SetText(text);
    if (syncColor) shown->color = color;
}

void ShellButton::Awake() {
    if (auto* b = GetComponent<engine::ui::Button>()) {
        // The handler keeps a Ref and asks it again at each tap, instead of a bare pointer to a
        // component that may be gone by then.
        engine::Ref<ShellButton> self(this);
        b->onClick.Add([self] {
            if (auto* s = self.get()) s->Click();
        });
    }
}

void ShellButton::LateUpdate() {
    // Overwritten at every pass, so switch the button through ShellButton; a value set on the
    // engine button does not last.
    if (auto* b = GetComponent<engine::ui::Button>()) b->interactable = interactable;
}

void ShellImage::LateUpdate() {
    if (texture == shown_) return;
    shown_ = texture;
    if (auto* img = GetComponent<engine::ui::Image>()) {
        // A picture drops the sprite and resets the tint to white; a null texture clears only the
        // texture, and the earlier sprite and colour do not come back.
        if (texture) {
            img->sprite = nullptr;
            img->color = engine::Color::white();
        }
        img->texture = texture;
    }
}

void ShellButton::Click() {
    // Tested here too, because the engine button learns of a change only at the next LateUpdate.
    if (!interactable || !gameObject().activeInHierarchy()) return;
    engine::feedback::Play(engine::feedback::Cue::Tap);
    const auto snapshot = listeners_;  // a listener may replace the listeners
    for (const auto& l : snapshot) l();
}

// ---- popup ----

void PopupHandler::ShowPopup(const std::string& heading, const std::string& msg) {
    if (auto* t = headingTxt.get()) t->text = heading;
    if (auto* t = messageTxt.get()) t->text = msg;
    gameObject().SetActive(true);
}

void PopupHandler::Awake() {
    if (auto* b = okBtn.get()) {
        engine::Ref<PopupHandler> self(this);
        b->RemoveAllListeners();
        b->AddListener([self] {
            if (auto* p = self.get()) p->OkBtn_OnClick();
        });
    }
}

void PopupHandler::HidePopup() {
    gameObject().SetActive(false);
}

bool PopupHandler::IsShown() const {
    return gameObject().activeSelf();
}

void PopupHandler::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(headingTxt, messageTxt, okBtn);
}

// ---- alert dialog ----

void AlertDialogHandler::ShowAlertDialog(std::shared_ptr<engine::render::Texture> iconTex,
                                         const std::string& heading, const std::string& msg,
                                         const std::string& positiveText, const std::string& negativeText,
                                         Action positiveBtnAction, Action negativeBtnAction) {
    // Copied before the moves below, since one action serves two buttons; a copy taken after the
    // move could come out empty.
    Action closeAction = negativeBtnAction;
    Fill(std::move(iconTex), heading, msg, positiveText, negativeText, std::move(positiveBtnAction),
         std::move(negativeBtnAction), std::move(closeAction));
}

void AlertDialogHandler::ShowAlertDialog(std::shared_ptr<engine::render::Texture> iconTex,
                                         const std::string& heading, const std::string& msg,
                                         const std::string& positiveText, const std::string& negativeText,
                                         Action positiveBtnAction, Action negativeBtnAction,
                                         Action closeBtnAction) {
    Fill(std::move(iconTex), heading, msg, positiveText, negativeText, std::move(positiveBtnAction),
         std::move(negativeBtnAction), std::move(closeBtnAction));
}

void AlertDialogHandler::Fill(std::shared_ptr<engine::render::Texture> iconTex, const std::string& heading,
                              const std::string& msg, const std::string& positiveText,
                              const std::string& negativeText, Action positiveBtnAction,
                              Action negativeBtnAction, Action closeBtnAction) {
    if (auto* i = icon.get()) {
        // A dialog without an icon shows none (an empty picture would draw a white square).
        i->gameObject().SetActive(iconTex != nullptr);
        // The move leaves iconTex null, so the test above has to come first.
        i->texture = std::move(iconTex);
    }
    if (auto* t = headingTxt.get()) t->text = heading;
    if (auto* t = messageTxt.get()) t->text = msg;
    if (auto* t = positiveBtnTxt.get()) t->text = positiveText;
    if (auto* t = negativeBtnTxt.get()) t->text = negativeText;
    if (auto* b = positiveBtn.get()) {
        // Each showing replaces the action of the one before. An action may itself show the next
        // alert: Click runs from its own copy, so clearing here does not destroy the running
        // function. No button hides the dialog by itself; an action that should close it calls
        // HideAlertDialog.
        b->RemoveAllListeners();
        b->AddListener(std::move(positiveBtnAction));
        b->gameObject().SetActive(true);
    }
    if (auto* b = negativeBtn.get()) {
        b->gameObject().SetActive(false);
        b->RemoveAllListeners();
        b->AddListener(std::move(negativeBtnAction));
    }
    if (auto* b = closeBtn.get()) {
        b->gameObject().SetActive(true);
        b->RemoveAllListeners();
        b->AddListener(std::move(closeBtnAction));
    }
    gameObject().SetActive(true);
}

void AlertDialogHandler::HideAlertDialog() {
    gameObject().SetActive(false);
}

bool AlertDialogHandler::IsShown() const {
    return gameObject().activeSelf();
}

void AlertDialogHandler::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(icon, headingTxt, messageTxt, positiveBtn, negativeBtn, closeBtn, positiveBtnTxt,
                 negativeBtnTxt);
}

// ---- loading bar ----

void LoadingBar::ShowLoadingBar() {
    gameObject().SetActive(true);
}
void LoadingBar::HideLoadingBar() {
    gameObject().SetActive(false);
}
bool LoadingBar::IsShown() const {
    return gameObject().activeSelf();
}

}  // namespace platform
