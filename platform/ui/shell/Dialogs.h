#pragma once
// The shared dialogs above the platform windows: the one-button popup, the alert dialog and the
// loading bar. Each is a single object, shown or hidden.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "platform/ui/shell/ShellElements.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class PopupHandler : public engine::ComponentT<PopupHandler> {
  public:
    engine::Ref<ShellText> headingTxt, messageTxt;
    engine::Ref<ShellButton> okBtn;

    // A second call replaces the texts of the one popup; popups do not queue.
    void ShowPopup(const std::string& heading, const std::string& msg);
    void OkBtn_OnClick() { HidePopup(); }
    void HidePopup();
    bool IsShown() const;

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
};

class AlertDialogHandler : public engine::ComponentT<AlertDialogHandler> {
  public:
    using Action = std::function<void()>;
    engine::Ref<ShellImage> icon;
    engine::Ref<ShellText> headingTxt, messageTxt;
    engine::Ref<ShellButton> positiveBtn, negativeBtn, closeBtn;
    engine::Ref<ShellText> positiveBtnTxt, negativeBtnTxt;

    // The negative button gets its caption and action but stays hidden; the close button runs
    // the negative action.
    void ShowAlertDialog(std::shared_ptr<engine::render::Texture> iconTex, const std::string& heading,
                         const std::string& msg, const std::string& positiveText,
                         const std::string& negativeText, Action positiveBtnAction, Action negativeBtnAction);
    // The same, with the close button running its own action.
    void ShowAlertDialog(std::shared_ptr<engine::render::Texture> iconTex, const std::string& heading,
                         const std::string& msg, const std::string& positiveText,
                         const std::string& negativeText, Action positiveBtnAction, Action negativeBtnAction,
                         Action closeBtnAction);
    void HideAlertDialog();
    bool IsShown() const;

    void RemapReferences(const engine::CloneMap& map) override;

  private:
    void Fill(std::shared_ptr<engine::render::Texture> iconTex, const std::string& heading,
              const std::string& msg, const std::string& positiveText, const std::string& negativeText,
              Action positiveBtnAction, Action negativeBtnAction, Action closeBtnAction);
};

// Its own object is the bar; a single switch with no count of callers.
class LoadingBar : public engine::ComponentT<LoadingBar> {
  public:
    void ShowLoadingBar();
    void HideLoadingBar();
    bool IsShown() const;
};

}  // namespace platform
