/*
 * Edits a line or block of text kept as UTF-32 code points, with the caret and the selection
 * anchor as indices into it. Keys, typed text and IME compositions act only while the field is
 * focused, which OnSelect and OnDeselect switch on and off. Typed or pasted input passes through
 * Filter and the length limit, and edits end in Changed, which refreshes the label before raising
 * onValueChanged. An unfinished composition stays out of the text and is merged in only for
 * display, so layout indices after the caret shift while one is open. The caret, selection and
 * underline are drawn from rects measured on the label's current layout.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextInputBridge.h"
#include "engine/ui/Utf8.h"

namespace engine::ui {
namespace {
// Without a runtime time stands at 0, so the blink phase never advances and a focused caret stays
// visible.
double Now() {
    return Runtime::TryCurrent() ? Time::unscaledTimeAsDouble() : 0.0;
}
bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
}  // namespace

InputField::InputField() {
    colors.highlightedColor = {0.97f, 0.97f, 1.0f, 1};
    colors.selectedColor = {0.86f, 0.93f, 1.0f, 1};  // focused: a cool tint on the frame
}

std::string InputField::text() const {
    return EncodeUtf8(text_);
}

// Filter looks at the current text_ for a dot or a leading minus, so the old text has to be
// cleared first. Otherwise replacing "-1.5" by "-2.5" in a decimal field would lose both the minus
// and the dot. The selection collapses to the end of the new text.
void InputField::SetTextWithoutNotify(const std::string& utf8) {
    text_.clear();
    caret_ = anchor_ = 0;
    const std::u32string in = DecodeUtf8(utf8);
    text_ = Filter(in, 0);
    // A limit of 0 or less means no limit; the count is in code points, not UTF-8 bytes.
    if (characterLimit > 0 && static_cast<int>(text_.size()) > characterLimit)
        text_.resize(static_cast<size_t>(characterLimit));
    caret_ = anchor_ = static_cast<int>(text_.size());
    UpdateLabel();
}

// The comparison is made after filtering and truncation, so input that reduces to the present text
// raises nothing.
void InputField::SetText(const std::string& utf8) {
    const std::u32string before = text_;
    SetTextWithoutNotify(utf8);
    if (text_ != before) onValueChanged.Raise(text());
}

// A password shows one asterisk per code point, so caret indices fit the masked string as well as
// the real one.
std::string InputField::displayText() const {
    std::u32string shown = isPassword() ? std::u32string(text_.size(), asteriskChar) : text_;
    if (!composition_.empty()) {
        const std::u32string comp =
            isPassword() ? std::u32string(composition_.size(), asteriskChar) : composition_;
        // The composition starts at display index caret_, which CaretRect and CompositionRects
        // count on.
        shown.insert(static_cast<size_t>(std::clamp(caret_, 0, static_cast<int>(shown.size()))), comp);
    }
    return EncodeUtf8(shown);
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent.get()) {
        // Typed tags must appear as plain characters, because caret indices are matched one to one
        // with the characters of the label.
        t->richText = false;
        if (lineType == LineType::SingleLine) t->horizontalOverflow = HorizontalWrapMode::Overflow;
        t->SetText(displayText());
    }
    // The placeholder also gives way to a composition, although text_ is still empty then.
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty() && composition_.empty());
}

void InputField::ForceLabelUpdate() {
    UpdateLabel();
    ScrollToCaret();
    // A field switched to another content type while it has the keyboard gets that one's keyboard.
    if (focused_) SetTextInputActive(true, KeyboardKind());
}

TextInputKind InputField::KeyboardKind() const {
    switch (contentType) {
        case ContentType::EmailAddress: return TextInputKind::Email;
        case ContentType::IntegerNumber:
        case ContentType::Pin: return TextInputKind::Number;
        case ContentType::DecimalNumber: return TextInputKind::Decimal;
        case ContentType::Password: return TextInputKind::Password;
        case ContentType::Standard: break;
    }
    return TextInputKind::Text;
}

// The label is refreshed before scrolling because ScrollToCaret measures the layout of the label's
// text.
void InputField::LateUpdate() {
    UpdateLabel();
    ScrollToCaret();
    Selectable::LateUpdate();
}

// `at` is the index where the result will go, so `pos` is the place a character would take in the
// text. In an integer field at index 0, "-12" passes whole, while "1-2" becomes "12" because its
// minus would land at 1.
std::u32string InputField::Filter(std::u32string_view in, int at) const {
    std::u32string out;
    const bool multi = lineType == LineType::MultiLineNewline;
    bool hasDot = std::find(text_.begin(), text_.end(), U'.') != text_.end();
    const bool hasMinus = !text_.empty() && text_[0] == U'-';
    for (char32_t c : in) {
        if (c == U'\r') continue;
        if (c == U'\n' && !multi) continue;
        // A newline gets this far only in a MultiLineNewline field; tabs and other control
        // characters are dropped for every content type.
        if ((c < 0x20 && c != U'\n') || c == 0x7F) continue;
        const int pos = at + static_cast<int>(out.size());
        switch (contentType) {
            case ContentType::IntegerNumber:
                if (!(IsDigit(c) || (c == U'-' && pos == 0 && !hasMinus))) continue;
                break;
            case ContentType::DecimalNumber:
                // hasDot is updated as the input is read, so pasting "1.2.3" into an empty field
                // gives "1.23": the second dot falls through to the digit test and is dropped.
                if (c == U'.' && !hasDot) {
                    hasDot = true;
                    break;
                }
                if (!(IsDigit(c) || (c == U'-' && pos == 0 && !hasMinus))) continue;
                break;
            case ContentType::Pin:
                if (!IsDigit(c)) continue;
                break;
            case ContentType::EmailAddress:
                if (c == U' ' || c == U'\n' || c == U'\t') continue;
                break;
            default:
                break;
        }
        out.push_back(c);
    }
    return out;
}

// Erases the half-open range between anchor and caret, whichever comes first, and does nothing
// when they are equal. It raises no event; callers follow up with Changed or their own comparison.
void InputField::DeleteSelection() {
    const int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    text_.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    caret_ = anchor_ = a;
}

void InputField::Insert(std::u32string_view s) {
    if (readOnly) return;
    const std::u32string before = text_;
    const int selLen = std::abs(caret_ - anchor_);
    std::u32string add = Filter(s, std::min(caret_, anchor_));
    if (characterLimit > 0) {
        // The selected characters are about to go, so they count as free room. With a limit of 5,
        // "hello" and 2 characters selected, room is 5 - (5 - 2) = 2, and a pasted "abc" is cut to
        // "ab".
        const int room = characterLimit - (static_cast<int>(text_.size()) - selLen);
        if (room <= 0)
            add.clear();
        else if (static_cast<int>(add.size()) > room)
            add.resize(static_cast<size_t>(room));
    }
    if (add.empty()) return;  // nothing that may be typed here: the text and selection stay
    if (HasSelection()) DeleteSelection();
    text_.insert(static_cast<size_t>(caret_), add);
    caret_ += static_cast<int>(add.size());
    anchor_ = caret_;
    // Typing over a selection with the same characters moves the caret but is not a change.
    if (text_ != before) Changed();
}

// Restarting the blink keeps the caret visible right after an edit. The label is updated first, so
// listeners find it in step with the text.
void InputField::Changed() {
    blinkStart_ = Now();
    UpdateLabel();
    onValueChanged.Raise(text());
}

// With `extend` the anchor stays put and the selection grows or shrinks; otherwise it collapses.
// Clamping lets callers pass caret_ - 1 or caret_ + 1 at either end of the text.
void InputField::MoveCaret(int to, bool extend) {
    caret_ = std::clamp(to, 0, static_cast<int>(text_.size()));
    if (!extend) anchor_ = caret_;
    blinkStart_ = Now();
}

void InputField::SetCaretPosition(int index) {
    MoveCaret(index, false);
}

// The anchor may lie after the caret; code that needs a range takes the minimum and maximum of the
// two.
void InputField::SetSelection(int anchor, int caret) {
    const int n = static_cast<int>(text_.size());
    anchor_ = std::clamp(anchor, 0, n);
    caret_ = std::clamp(caret, 0, n);
}

std::string InputField::selectedText() const {
    const int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    return EncodeUtf8(std::u32string_view(text_).substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
}

void InputField::ActivateInputField() {
    EventSystem::Ensure().SetSelectedGameObject(&gameObject());
}

// When the event system has this object selected, the selection is cleared there so the two stay
// in agreement. A field that is focused without being selected ends its editing directly.
void InputField::DeactivateInputField() {
    if (EventSystem* es = EventSystem::current(); es && es->selected() == &gameObject())
        es->SetSelectedGameObject(nullptr);
    else if (focused_)
        OnDeselect();
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    if (!IsInteractable()) return;
    focused_ = true;
    // Focus gained other than by a press puts the caret at the end. The flag is used up here, so
    // it affects one selection only.
    if (!caretPlacedByPointer_) MoveCaret(static_cast<int>(text_.size()), false);
    caretPlacedByPointer_ = false;
    blinkStart_ = Now();
    SetTextInputActive(true, KeyboardKind());
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    // This check makes onEndEdit fire once per focus, even if deselection is reported again. An
    // open composition is discarded, not committed, and all state is settled before listeners run.
    if (!focused_) return;
    focused_ = false;
    composition_.clear();
    compositionUtf8_.clear();
    anchor_ = caret_;
    SetTextInputActive(false);
    UpdateLabel();
    onEndEdit.Raise(text());
}

void InputField::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    const Canvas* canvas = CanvasOf(gameObject());
    if (!canvas) return;
    const int index = IndexAt(canvas->PixelToCanvas(e.position));
    if (index < 0) return;
    if (focused_) {
        MoveCaret(index, false);
    } else {
        caret_ = anchor_ = index;
        caretPlacedByPointer_ = true;  // OnSelect comes next and keeps this caret
    }
}

// Returns the caret index nearest to a point in canvas units, or -1 when there is no label or a
// composition is open, since layout indices then count characters that are not in text_.
int InputField::IndexAt(Vector2 p) {
    Text* t = textComponent.get();
    RectTransform* rt = t ? t->rectTransform() : nullptr;
    if (!rt || !composition_.empty()) return -1;
    const TextLayout& l = t->CurrentLayout();
    if (l.lines.empty()) return static_cast<int>(text_.size());
    const Rect w = rt->worldRect();
    // Subtracting drawOffset undoes the horizontal scroll. World y runs up while line tops are
    // measured down from the top of the rect, hence the flip.
    const float x = p.x - w.x - t->drawOffset.x, yDown = w.yMax() - p.y;
    size_t li = 0;
    while (li + 1 < l.lines.size() && l.lines[li].top + l.lines[li].height < yDown) ++li;
    const TextLine& line = l.lines[li];
    int best = line.firstChar;
    float bestD = 1e30f;
    for (int i = line.firstChar; i <= line.charEnd && i < static_cast<int>(l.caretX.size()); ++i) {
        // An index at a line break can have its caret on the neighbouring line, where its x would
        // mislead the search. With carets at 0, 8 and 16 and x = 11, the distances 11, 3 and 5
        // pick the second.
        if (l.caretLine[static_cast<size_t>(i)] != static_cast<int>(li)) continue;
        const float d = std::fabs(l.caretX[static_cast<size_t>(i)] - x);
        if (d < bestD) bestD = d, best = i;
    }
    return std::clamp(best, 0, static_cast<int>(text_.size()));
}

void InputField::OnKeyDown(Key key, bool shift, bool ctrl) {
    if (!focused_ || !IsInteractable()) return;
    if (!composition_.empty()) return;  // the IME is using the keys
    const int n = static_cast<int>(text_.size());
    switch (key) {
        case Key::Backspace:
            if (readOnly) break;
            if (HasSelection()) {
                DeleteSelection();
                Changed();
            } else if (caret_ > 0) {
                // One code point is removed, so a letter followed by a combining mark loses just
                // the mark.
                text_.erase(static_cast<size_t>(caret_ - 1), 1);
                anchor_ = --caret_;
                Changed();
            }
            break;
        case Key::Delete:
            if (readOnly) break;
            if (HasSelection()) {
                DeleteSelection();
                Changed();
            } else if (caret_ < n) {
                text_.erase(static_cast<size_t>(caret_), 1);
                Changed();
            }
            break;
        case Key::Left:
            // An unextended arrow collapses the selection to its near end without a further step:
            // anchor 2 and caret 5 give 2 for Left and 5 for Right.
            if (HasSelection() && !shift)
                MoveCaret(std::min(caret_, anchor_), false);
            else
                MoveCaret(caret_ - 1, shift);
            break;
        case Key::Right:
            if (HasSelection() && !shift)
                MoveCaret(std::max(caret_, anchor_), false);
            else
                MoveCaret(caret_ + 1, shift);
            break;
        case Key::Home:
        // Up and Down jump to the start and end of the whole text, also in multi-line fields.
        case Key::Up:
            MoveCaret(0, shift);
            break;
        case Key::End:
        case Key::Down:
            MoveCaret(n, shift);
            break;
        case Key::A:
            if (ctrl) SelectAll();
            break;
        case Key::C:
            // Passwords are kept off the clipboard, for cutting as well as copying.
            if (ctrl && HasSelection() && !isPassword()) WriteClipboard(selectedText());
            break;
        case Key::X:
            if (ctrl && HasSelection() && !isPassword() && !readOnly) {
                WriteClipboard(selectedText());
                DeleteSelection();
                Changed();
            }
            break;
        case Key::V:
            if (ctrl) Insert(DecodeUtf8(ReadClipboard()));
            break;
        case Key::Enter:
            // Ctrl+Enter submits a multi-line field, where plain Enter adds a line. onSubmit is
            // raised before the deactivation that leads to onEndEdit.
            if (lineType == LineType::MultiLineNewline && !ctrl) {
                Insert(U"\n");
            } else {
                onSubmit.Raise(text());
                DeactivateInputField();
            }
            break;
        case Key::Escape:
            // Escape does not restore the earlier text; the edits stay and onEndEdit reports them.
            DeactivateInputField();
            break;
        default:
            break;
    }
}

void InputField::OnTextInput(const std::string& utf8) {
    if (!focused_ || !IsInteractable()) return;
    // The composition goes first, or the label refreshed inside Insert would show it next to the
    // committed text.
    composition_.clear();
    compositionUtf8_.clear();
    Insert(DecodeUtf8(utf8));
    // Insert returns early when nothing was accepted, and the cleared composition must still leave
    // the label.
    UpdateLabel();
}

void InputField::OnComposition(const std::string& utf8, int cursor) {
    if (!focused_ || !IsInteractable() || readOnly) return;
    composition_ = DecodeUtf8(utf8);
    compositionUtf8_ = EncodeUtf8(composition_);
    compositionCursor_ = std::clamp(cursor, 0, static_cast<int>(composition_.size()));
    // A composition replaces the selection as soon as it has characters; an empty one leaves the
    // selection alone.
    if (HasSelection() && !composition_.empty()) {
        DeleteSelection();
        Changed();
    }
    blinkStart_ = Now();
    UpdateLabel();
}

bool InputField::caretVisibleNow() const {
    if (!focused_) return false;
    if (caretBlinkRate <= 0) return true;
    // The rate is in blinks per second, shown for the first half of each. At rate 0.5, 1.5 s after
    // the start gives 0.75 (hidden) and 2.2 s gives 1.1, a fraction of 0.1 (visible).
    const double t = (Now() - blinkStart_) * caretBlinkRate;
    return t - std::floor(t) < 0.5;
}

void InputField::ScrollToCaret() {
    Text* t = textComponent.get();
    RectTransform* rt = t ? t->rectTransform() : nullptr;
    if (!rt || lineType != LineType::SingleLine) return;
    const float w = rt->rect().width;
    if (w <= 0) return;
    const TextLayout& l = t->CurrentLayout();
    const int idx = std::clamp(caret_ + compositionCursor_ * !composition_.empty(), 0,
                               static_cast<int>(l.caretX.size()) - 1);
    if (idx < 0) return;
    const float cx = l.caretX[static_cast<size_t>(idx)];
    float off = t->drawOffset.x;
    // Scrolls only as far as needed. With w = 100 and caretWidth = 2, a caret at 150 gives offset
    // -52; moving it back to 30 then gives -30.
    if (cx + off > w - caretWidth) off = w - caretWidth - cx;
    if (cx + off < 0) off = -cx;
    // Takes up empty space on the right after text was deleted: at offset -52 with the text now
    // 110 wide, the offset becomes 98 - 110 = -12, and never more than 0.
    if (off < 0 && l.width + off < w - caretWidth) off = std::min(0.0f, w - caretWidth - l.width);
    t->drawOffset.x = off;
}

bool InputField::CaretRect(Rect& out) {
    Text* t = textComponent.get();
    RectTransform* rt = t ? t->rectTransform() : nullptr;
    if (!rt) return false;
    const TextLayout& l = t->CurrentLayout();
    if (l.lines.empty() || l.caretX.empty()) return false;
    // While composing, the caret sits inside the composition at the IME's cursor.
    const int idx = std::clamp(caret_ + (composition_.empty() ? 0 : compositionCursor_), 0,
                               static_cast<int>(l.caretX.size()) - 1);
    const TextLine& line = l.lines[static_cast<size_t>(
        std::clamp(l.caretLine[static_cast<size_t>(idx)], 0, static_cast<int>(l.lines.size()) - 1))];
    const Rect w = rt->worldRect();
    const float x = w.x + t->drawOffset.x + l.caretX[static_cast<size_t>(idx)];
    const float top = w.yMax() - line.top;
    // Rects are y up with their origin at the bottom: yMax 100, line top 20 and height 16 give a
    // caret from 64 to 80.
    out = {x, top - line.height, caretWidth, line.height};
    return true;
}

// Gives one rect per line touched by the display range [a, b). Nothing is returned if the layout
// has no caret position for b, for example when it holds fewer characters than the range expects.
std::vector<Rect> InputField::RangeRects(int a, int b) {
    std::vector<Rect> out;
    Text* t = textComponent.get();
    RectTransform* rt = t ? t->rectTransform() : nullptr;
    if (!rt || a >= b) return out;
    const TextLayout& l = t->CurrentLayout();
    if (b >= static_cast<int>(l.caretX.size())) return out;
    const Rect w = rt->worldRect();
    for (size_t li = 0; li < l.lines.size(); ++li) {
        const TextLine& line = l.lines[li];
        const int s = std::max(a, line.firstChar), e = std::min(b, line.charEnd);
        if (s >= e) continue;
        const float x0 = l.caretX[static_cast<size_t>(s)];
        // When the caret at the range's end on this line belongs to another line, its x is of no
        // use here, so the rect runs to the line's right edge.
        const float x1 = l.caretLine[static_cast<size_t>(e)] == static_cast<int>(li)
                             ? l.caretX[static_cast<size_t>(e)]
                             : line.x + line.width;
        const float top = w.yMax() - line.top;
        out.push_back({w.x + t->drawOffset.x + x0, top - line.height, std::max(0.0f, x1 - x0), line.height});
    }
    return out;
}

std::vector<Rect> InputField::SelectionRects() {
    if (!HasSelection() || !composition_.empty()) return {};
    return RangeRects(std::min(caret_, anchor_), std::max(caret_, anchor_));
}

std::vector<Rect> InputField::CompositionRects() {
    if (composition_.empty()) return {};
    // Display indices: with the caret at 3, a two-character composition covers 3 to 5.
    return RangeRects(caret_, caret_ + static_cast<int>(composition_.size()));
}

void InputCaret::Populate(UiDrawContext& ctx, const RectTransform&) {
    InputField* f = field.get();
    if (!f || !f->isFocused()) return;
    Color sel = f->selectionColor;
    sel.a *= ctx.alpha;
    // The selection is drawn before the caret so that the caret stays on top.
    for (const Rect& r : f->SelectionRects()) ctx.AddSolid(r, sel);
    Rect caret;
    if (f->caretVisibleNow() && f->CaretRect(caret)) {
        Color c = f->caretColor;
        c.a *= ctx.alpha;
        ctx.AddSolid(caret, c);
    }
    // The unfinished composition is underlined.
    Color u = f->caretColor;
    u.a *= ctx.alpha;
    // r.y is the bottom edge, so the strip lies under the characters; 1.5 is in canvas units.
    for (const Rect& r : f->CompositionRects()) ctx.AddSolid({r.x, r.y, r.width, 1.5f}, u);
}

}  // namespace engine::ui
