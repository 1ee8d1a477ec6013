#pragma once
// A one-line (or multi-line) text entry: caret, selection, editing keys, clipboard, UTF-8 text
// from the window's text input including an IME's unfinished composition, a character limit
// (in characters, not bytes), a placeholder while empty, and plain or password display that can
// be switched at run time. Copy and cut are refused while the content is masked.
#include <string>

#include "engine/core/Event.h"
#include "engine/input/Input.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::ui {

class InputField : public ComponentT<InputField, Selectable>,
                   public IPointerClickHandler,
                   public ITextInputHandler {
  public:
    enum class ContentType { Standard, Password, IntegerNumber, DecimalNumber, EmailAddress, Pin };
    enum class LineType { SingleLine, MultiLineNewline };

    InputField();

    Ref<Text> textComponent;   // shows the text (rich text is switched off on it)
    Ref<Graphic> placeholder;  // shown while the field is empty
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    int characterLimit = 0;  // 0: no limit
    char32_t asteriskChar = U'\u2022';
    Color caretColor{0.1f, 0.1f, 0.12f, 1};
    Color selectionColor{0.55f, 0.75f, 1.0f, 0.55f};
    float caretWidth = 2;
    float caretBlinkRate = 0.85f;  // blinks per second; 0: steady
    bool readOnly = false;

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;

    void RemapReferences(const CloneMap& map) override {
        Selectable::RemapReferences(map);
        map.RemapAll(textComponent, placeholder);
    }

    std::string text() const;
    void SetText(const std::string& utf8);  // filtered and limited like typed text; notifies
    void SetTextWithoutNotify(const std::string& utf8);
    bool isPassword() const {
        return contentType == ContentType::Password || contentType == ContentType::Pin;
    }
    // The string drawn: the text, or its mask, with the composition at the caret.
    std::string displayText() const;
    // Redraws the label after a change of content type or text from code.
    void ForceLabelUpdate();

    bool isFocused() const { return focused_; }
    // The on-screen keyboard the content type asks for.
    TextInputKind KeyboardKind() const;
    void ActivateInputField();
    void DeactivateInputField();

    int caretPosition() const { return caret_; }
    int selectionAnchorPosition() const { return anchor_; }
    void SetCaretPosition(int index);
    void SetSelection(int anchor, int caret);
    void SelectAll() { SetSelection(0, static_cast<int>(text_.size())); }
    std::string selectedText() const;
    const std::string& composition() const { return compositionUtf8_; }

    // Caret and selection rectangles in canvas units (for drawing).
    bool CaretRect(Rect& out);
    std::vector<Rect> SelectionRects();
    std::vector<Rect> CompositionRects();
    bool caretVisibleNow() const;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerClick(PointerEventData&) override {}
    void OnSelect() override;
    void OnDeselect() override;
    void OnKeyDown(Key key, bool shift, bool ctrl) override;
    void OnTextInput(const std::string& utf8) override;
    void OnComposition(const std::string& utf8, int cursor) override;

  protected:
    void LateUpdate() override;

  private:
    std::u32string Filter(std::u32string_view in, int at) const;
    void Insert(std::u32string_view s);
    void DeleteSelection();
    bool HasSelection() const { return caret_ != anchor_; }
    void MoveCaret(int to, bool extend);
    void Changed();
    void UpdateLabel();
    void ScrollToCaret();
    int IndexAt(Vector2 canvasPoint);
    std::vector<Rect> RangeRects(int displayFrom, int displayTo);

    std::u32string text_;
    int caret_ = 0, anchor_ = 0;
    std::u32string composition_;
    std::string compositionUtf8_;
    int compositionCursor_ = 0;
    bool focused_ = false;
    bool caretPlacedByPointer_ = false;
    double blinkStart_ = 0;
};

// Draws the caret and the selection of the InputField it belongs to (a child of the field,
// placed after the text so that it draws on top).
class InputCaret : public ComponentT<InputCaret, Graphic> {
  public:
    InputCaret() { raycastTarget = false; }
    Ref<InputField> field;
    void RemapReferences(const CloneMap& map) override { field = map.Remap(field); }
    void Populate(UiDrawContext& ctx, const RectTransform& rt) override;
};

}  // namespace engine::ui
