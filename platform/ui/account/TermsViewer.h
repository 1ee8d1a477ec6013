#pragma once
// The scrolling text window of the terms of use, the privacy policy and a tournament's rules.
// Terms and privacy arrive as a small subset of HTML and become rich text; rules arrive as a list
// of lines. The text is laid out as one text box per line, reused across openings.
//
// The window object is an overlay of the landing container ("TermsOfUseOrPrivacyWindow") or of
// the lobby container ("TermsOfUseOrPrivacyWindow", "RulesWindow"); when it is shown it reads from
// its container what it was opened with.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "platform/net/Responses.h"
#include "platform/ui/shell/ShellElements.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TermsOfUseAndRulesWindow : public engine::ComponentT<TermsOfUseAndRulesWindow> {
  public:
    static constexpr float kLineFontSize = 32;

    engine::Ref<ShellText> headerLabelTxt;
    engine::Ref<ShellButton> backToGameBtn;
    engine::Ref<engine::ui::ScrollRect> scrollbarForText;  // vertical position 1 is the top
    engine::Ref<engine::GameObject> contentHolderForText;
    engine::Ref<engine::GameObject> lineTemplate;  // inactive; one line of text
    std::vector<engine::Ref<engine::ui::Text>> textBoxes;
    std::optional<LevelsResponseData> levelInfo;

    void Init(const std::optional<LevelsResponseData>& tournament);
    void Init(const std::string& informationType, bool isSignUp);
    void CloseTermsAndConditions();
    void SetTextBoxes(const std::string& text);

    // The terms or privacy HTML as rich text: the fixed replacements, then the opening tags that
    // begin with s, l, a or o are stripped. An unterminated such tag is kept as it is.
    static std::string HTMLDataToText(std::string_view html);
    // What the toolkit's rich text draws from that: <b> and <i> kept, headings bold and larger,
    // line-break and block-ending tags as line breaks, every other tag dropped, and each line
    // closing the styles it opened (a text box holds one line).
    static std::string ToToolkitRichText(std::string_view text);

    void OnTermsOrPrivacy(const TermsOrPrivacyPolicyResponse& r);
    void OnRules(const TournamentRulesResponse& r);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Task ScrollToTop();
    engine::TaskHandle scrollTask_;
};

// The scene's own accordion of headed texts can use these two.
class ExpandableHeaderItem : public engine::ComponentT<ExpandableHeaderItem> {
  public:
    engine::Ref<ShellText> textLabel;
    engine::Ref<ShellButton> toggleAccordianBtn;
    void SetValues(const std::string& text) {
        if (auto* t = textLabel.get()) t->text = text;
    }
    void RemapReferences(const engine::CloneMap& map) override {
        map.RemapAll(textLabel, toggleAccordianBtn);
    }
};

class ExpandableTextItem : public engine::ComponentT<ExpandableTextItem> {
  public:
    engine::Ref<ShellText> headerLabel, textLabel;
    engine::Ref<ShellImage> openOrClosedToggleLabel;
    std::shared_ptr<engine::render::Texture> openArrow, closeArrow;
    void SetValues(const std::string& title, const std::string& text) {
        if (auto* t = headerLabel.get()) t->text = title;
        if (auto* t = textLabel.get()) t->text = text;
    }
    void toggleOnButton(bool isOn) {
        if (auto* img = openOrClosedToggleLabel.get()) img->texture = isOn ? closeArrow : openArrow;
    }
    void RemapReferences(const engine::CloneMap& map) override {
        map.RemapAll(headerLabel, textLabel, openOrClosedToggleLabel);
    }
};

}  // namespace platform
