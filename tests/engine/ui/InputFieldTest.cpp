/*
 * These tests drive text input fields the way a user would: a driver sends typing, keys, clicks
 * and IME text into a live widget tree, and the checks read back the field's value, the label on
 * show, the caret and the callbacks fired. The stored value and the displayed label are checked
 * separately, because masking and an unfinished composition make them differ. Positions are given
 * in characters while the string literals are UTF-8 bytes. Where rectangles are measured after
 * input, a layout pass runs first. The later tests cover copied widgets, scrolling, walking a form
 * by keyboard and the kind of on-screen keyboard requested.
 */
#include <string>
#include <vector>

#include "engine/input/InputFeed.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutMarks.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/TextInputBridge.h"
#include "engine/ui/Utf8.h"
#include "tests/engine/ui/UiFixture.h"

using namespace uitest;

class InputFieldTest : public UiTest {
  protected:
    void SetUp() override {
        // The field stays owned by the widget tree and the fixture only borrows its address. The
        // three listeners record values in order of arrival, so a test can check both how often an
        // event fired and what it carried.
        field = &UiFactory::CreateInputField(*root, "Email", "Enter e-mail");
        field->onValueChanged.Add([this](const std::string& v) { changes.push_back(v); });
        field->onSubmit.Add([this](const std::string& v) { submitted.push_back(v); });
        field->onEndEdit.Add([this](const std::string& v) { ended.push_back(v); });
    }
    // Reads the text component on show rather than the field's value, which is how masking and
    // composition become visible to a test. The path spells out the child names under the field,
    // so renaming those parts means changing it here too.
    std::string Label() const { return ui.Find("Canvas/Email/Text Area/Text")->GetComponent<Text>()->text(); }
    bool PlaceholderShown() const {
        return ui.Find("Canvas/Email/Text Area/Placeholder")->GetComponent<Text>()->enabled();
    }

    InputField* field = nullptr;
    std::vector<std::string> changes, submitted, ended;
    UiTestDriver ui;
};

TEST_F(InputFieldTest, TypesUtf8EditsWithKeysAndSubmits) {
    EXPECT_TRUE(PlaceholderShown());
    ASSERT_TRUE(ui.Type("Canvas/Email", "h\xC3\xA9llo"));  // héllo
    EXPECT_TRUE(field->isFocused());
    EXPECT_FALSE(PlaceholderShown());
    EXPECT_EQ(field->text(), "h\xC3\xA9llo");
    EXPECT_EQ(field->caretPosition(), 5);  // characters, not bytes
    // Two steps left take the caret from 5 to 3, just behind the first 'l', so Backspace removes
    // that letter and leaves the caret at 2.
    ui.Key(Key::Left);
    ui.Key(Key::Left);
    ui.Key(Key::Backspace);  // removes the é's neighbour 'l'
    EXPECT_EQ(field->text(), "h\xC3\xA9lo");
    ui.Key(Key::Home);
    ui.Key(Key::Delete);
    EXPECT_EQ(field->text(), "\xC3\xA9lo");
    ui.Key(Key::End);
    ui.TextInput("!");
    EXPECT_EQ(field->text(), "\xC3\xA9lo!");
    ui.TextInput("bad\xFF");  // invalid bytes arrive as replacement characters, never as raw bytes
    EXPECT_EQ(field->text(), "\xC3\xA9lo!bad\xEF\xBF\xBD");
    ui.Key(Key::Enter);
    EXPECT_EQ(submitted, (std::vector<std::string>{"\xC3\xA9lo!bad\xEF\xBF\xBD"}));
    // Return both submits and ends the edit, and the end must be reported once, not a second time
    // when focus goes.
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_FALSE(field->isFocused());
    ui.TextInput("ignored");  // not focused any more
    EXPECT_EQ(field->text(), "\xC3\xA9lo!bad\xEF\xBF\xBD");
    EXPECT_EQ(changes.size(), 5u);  // one per edit: typed text, backspace, delete, two inputs
    EXPECT_EQ(Label(), field->text());
}

TEST_F(InputFieldTest, SelectionReplacesAndShiftArrowsExtend) {
    ui.Type("Canvas/Email", "abcdef");
    // The second argument holds Shift: the caret moves from 6 to 4 while the other end stays at 6,
    // which selects "ef". The third argument, used further down, holds the shortcut modifier for
    // select all, copy, cut and paste.
    ui.Key(Key::Left, true);
    ui.Key(Key::Left, true);
    EXPECT_EQ(field->selectedText(), "ef");
    ui.TextInput("X");
    EXPECT_EQ(field->text(), "abcdX");
    // After the replacement the caret is at 5, so Shift+Home selects from 5 back to 0. Right must
    // then land on 5, the selection's end, and not one step on from the caret at 0.
    ui.Key(Key::Home, true);
    EXPECT_EQ(field->selectedText(), "abcdX");
    ui.Key(Key::Right);  // collapses to the selection's end
    EXPECT_EQ(field->caretPosition(), 5);
    ui.Key(Key::A, false, true);
    ui.Key(Key::Backspace);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(PlaceholderShown());
}

TEST_F(InputFieldTest, PasteRespectsTheCharacterLimitAndSingleLine) {
    field->characterLimit = 8;
    WriteClipboard("pasted\nwith a newline");
    ui.Type("Canvas/Email", "ab");
    ui.Key(Key::V, false, true);
    // Two typed letters plus the six of "pasted" fill the limit of 8, so nothing from the newline
    // onwards gets in.
    EXPECT_EQ(field->text(), "abpasted");
    ui.TextInput("z");  // full
    EXPECT_EQ(field->text(), "abpasted");
    // Multi-byte characters count once each.
    field->SetText(
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC");
    // These 8 characters take 24 bytes. A limit counted in bytes would have room for only two of
    // them.
    EXPECT_EQ(Utf8Length(field->text()), 8u);
    // Replacing a selection makes room.
    field->SetSelection(0, 8);
    // The field is full, so this works only if the selected 8 characters are taken out before the
    // limit is applied to the new ones.
    ui.TextInput("ok");
    EXPECT_EQ(field->text(), "ok");
}

TEST_F(InputFieldTest, PasswordMaskingSwitchesAtRunTimeAndBlocksCopy) {
    field->contentType = InputField::ContentType::Password;
    ui.Type("Canvas/Email", "s3cret!");
    // Seven bullets of three bytes each, one for each character of the password.
    EXPECT_EQ(Label(),
              "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(field->text(), "s3cret!");
    // A known value goes into the clipboard first, so that a copy or cut that wrote anything, even
    // an empty string, would show.
    WriteClipboard("before");
    ui.Key(Key::A, false, true);
    ui.Key(Key::C, false, true);
    ui.Key(Key::X, false, true);
    EXPECT_EQ(ReadClipboard(), "before");  // a masked text never reaches the clipboard
    // Cut must leave the text alone as well: removing it without filling the clipboard would lose
    // it.
    EXPECT_EQ(field->text(), "s3cret!");

    // Switching the type changes only how the value is shown. The label is refreshed explicitly
    // after each switch, so the checks need no frame in between.
    field->contentType = InputField::ContentType::Standard;  // "SHOW"
    field->ForceLabelUpdate();
    EXPECT_EQ(Label(), "s3cret!");
    field->contentType = InputField::ContentType::Password;  // "HIDE"
    field->ForceLabelUpdate();
    EXPECT_EQ(Utf8Length(Label()), 7u);
    EXPECT_EQ(Label().find('s'), std::string::npos);
}

TEST_F(InputFieldTest, ImeCompositionShowsAtTheCaretUntilCommitted) {
    ui.Type("Canvas/Email", "ab");
    ui.Key(Key::Left);
    ui.Compose("\xE3\x81\x8B", 1);  // か, unfinished
    EXPECT_EQ(field->text(), "ab");
    // The literal is split before "b" because a hex escape takes in every hex digit that follows:
    // "\x8Bb" would be read as one oversized escape.
    EXPECT_EQ(Label(),
              "a\xE3\x81\x8B"
              "b");
    EXPECT_FALSE(field->CompositionRects().empty());
    ui.Key(Key::Backspace);  // the IME owns the keys while composing
    EXPECT_EQ(field->text(), "ab");
    // The composition is cleared before the committed text arrives as ordinary input, so the
    // unfinished character is replaced and not kept beside the new one.
    ui.Compose("", 0);
    ui.TextInput("\xE6\xBC\xA2");  // 漢 committed
    EXPECT_EQ(field->text(),
              "a\xE6\xBC\xA2"
              "b");
    EXPECT_EQ(field->caretPosition(), 2);
    EXPECT_EQ(Label(), field->text());
    EXPECT_TRUE(field->composition().empty());
}

TEST_F(InputFieldTest, ClickPlacesTheCaretAndContentTypesFilter) {
    ui.Type("Canvas/Email", "abcdefgh");
    Layout();
    Rect caretAtEnd;
    ASSERT_TRUE(field->CaretRect(caretAtEnd));
    // Click near the start of the text.
    auto* textRt = ui.Find("Canvas/Email/Text Area/Text")->GetComponent<RectTransform>();
    // Two units inside the left edge falls before the middle of the first letter, so the caret
    // goes to 0. The point is in canvas units, and the driver calls below multiply it by the
    // canvas scale.
    const Vector2 p{textRt->worldRect().x + 2, textRt->worldRect().center().y};
    ui.PointerDown(p * canvas->scale());
    ui.PointerUp(p * canvas->scale());
    EXPECT_EQ(field->caretPosition(), 0);
    Rect caretAtStart;
    ASSERT_TRUE(field->CaretRect(caretAtStart));
    EXPECT_LT(caretAtStart.x, caretAtEnd.x - 20);

    field->contentType = InputField::ContentType::IntegerNumber;
    field->SetText("");
    ui.TextInput("-12a3.4");
    // The letter and the decimal point are dropped one by one and the rest is kept, rather than
    // the whole input being refused.
    EXPECT_EQ(field->text(), "-1234");
    field->contentType = InputField::ContentType::Pin;
    // The filter also applies to text set from code, and a Pin drops the minus sign that an
    // integer accepts.
    field->SetText("12-34x5");
    EXPECT_EQ(field->text(), "12345");
}

TEST_F(InputFieldTest, CopiesOfAWidgetTemplateReferToTheirOwnParts) {
    GameObject& copy = Instantiate(field->gameObject(), root);
    copy.name = "Copy";
    copy.GetComponent<RectTransform>()->anchoredPosition = {0, -200};
    auto* f2 = copy.GetComponent<InputField>();
    ASSERT_NE(f2, field);
    // References inside the copied tree must point at the copy's own children. If they still led
    // to the source, typing in the copy would change the original's label, which the checks after
    // the typing look for.
    EXPECT_EQ(f2->textComponent.get(),
              copy.transform().Find("Text Area/Text")->gameObject().GetComponent<Text>());
    EXPECT_EQ(copy.transform().Find("Text Area/Caret")->gameObject().GetComponent<InputCaret>()->field.get(),
              f2);
    rt.Step();
    ASSERT_TRUE(ui.Type("Canvas/Copy", "only here"));
    EXPECT_EQ(f2->text(), "only here");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(Label(), "");

    ScrollRect& list = UiFactory::CreateScrollView(*root, "List");
    GameObject& list2 = Instantiate(list.gameObject(), root);
    auto* s2 = list2.GetComponent<ScrollRect>();
    EXPECT_EQ(s2->content.get(),
              list2.transform().Find("Viewport/Content")->gameObject().GetComponent<RectTransform>());
    EXPECT_EQ(s2->verticalScrollbar.get(),
              list2.transform().Find("Scrollbar")->gameObject().GetComponent<Scrollbar>());
}

TEST_F(InputFieldTest, LongTextScrollsToKeepTheCaretInside) {
    ui.Type("Canvas/Email", "a-rather-long-address-that-cannot-fit@example.com");
    rt.Step();
    Layout();
    const Rect area = ui.Find("Canvas/Email/Text Area")->GetComponent<RectTransform>()->worldRect();
    Rect caret;
    ASSERT_TRUE(field->CaretRect(caret));
    EXPECT_LE(caret.xMax(), area.xMax() + 0.5f);
    EXPECT_GE(caret.x, area.x);
    // Going back to the start must undo the scroll: the caret returns to the left edge of the
    // area, within half a unit.
    ui.Key(Key::Home);
    rt.Step();
    Layout();
    ASSERT_TRUE(field->CaretRect(caret));
    EXPECT_NEAR(caret.x, area.x, 0.5f);
}

// A form: Tab and Shift-Tab walk its fields, typing goes to the focused one, Return goes on and
// on the last field submits and presses the form's main action.
class FormKeys : public UiTest {};

TEST_F(FormKeys, TabShiftTabAndReturnWalkTheFieldsAndSubmit) {
    InputField& password = UiFactory::CreateInputField(*root, "Password", "Password");
    InputField& code = UiFactory::CreateInputField(*root, "Code", "Code");
    UiFactory::CreateInputField(*root, "Hidden", "Hidden").gameObject().SetActive(false);  // not walked
    InputField& email = UiFactory::CreateInputField(*root, "Email", "E-mail");
    // The e-mail field is created last but moved to the front, so creation order differs from the
    // expected walk. Sibling order and the positions set below, from top to bottom, both give
    // Email, Password, Code.
    email.transform().SetAsFirstSibling();
    int y = 300;
    for (InputField* f : {&email, &password, &code}) {
        f->gameObject().GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, static_cast<float>(y)}, {300, 60});
        y -= 100;
    }
    Button& login = UiFactory::CreateButton(*root, "LogIn", "LOG IN");
    login.gameObject().GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, -200}, {300, 60});
    login.gameObject().AddComponent<PrimaryAction>();
    int presses = 0;
    login.onClick.Add([&] { ++presses; });
    std::vector<std::string> submitted;
    code.onSubmit.Add([&](const std::string& v) { submitted.push_back(v); });

    UiTestDriver ui;
    ASSERT_TRUE(ui.Type("Canvas/Email", "ann@example.com"));
    ui.Key(Key::Tab);
    ui.TextInput("secret");
    EXPECT_EQ(email.text(), "ann@example.com");
    EXPECT_EQ(password.text(), "secret");
    ui.Key(Key::Tab, true);  // back to the e-mail
    EXPECT_EQ(EventSystem::current()->selected(), &email.gameObject());
    ui.Key(Key::Tab, true);  // round to the last
    EXPECT_EQ(EventSystem::current()->selected(), &code.gameObject());
    ui.Key(Key::Tab);  // and round to the first
    EXPECT_EQ(EventSystem::current()->selected(), &email.gameObject());
    ui.Key(Key::Enter);  // moves on
    EXPECT_EQ(EventSystem::current()->selected(), &password.gameObject());
    EXPECT_EQ(presses, 0);
    // Moves from the password to the code field, so the digits that follow go there.
    ui.Key(Key::Enter);
    ui.TextInput("1234");
    ui.Key(Key::Enter);  // the last field: submitted, and the main action pressed
    EXPECT_EQ(submitted, std::vector<std::string>{"1234"});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(EventSystem::current()->selected(), nullptr);
}

// A tap on a field asks the window for the keyboard of its content type (a phone shows the e-mail
// keyboard for an e-mail, the number pad for a code), also when the type changes while it has the
// keyboard (a password shown in clear).
TEST_F(InputFieldTest, AFieldAsksForTheKeyboardOfItsContentType) {
    // Static, so that the hook lambda can count without capturing anything. The count is never
    // reset, so each round compares it with its value before the click.
    static int started = 0;
    engine::input_detail::SetTextInputHooks([] { ++started; }, [] {});
    const std::pair<InputField::ContentType, TextInputKind> cases[] = {
        {InputField::ContentType::Standard, TextInputKind::Text},
        {InputField::ContentType::EmailAddress, TextInputKind::Email},
        {InputField::ContentType::Pin, TextInputKind::Number},
        {InputField::ContentType::IntegerNumber, TextInputKind::Number},
        {InputField::ContentType::DecimalNumber, TextInputKind::Decimal},
        {InputField::ContentType::Password, TextInputKind::Password},
    };
    for (const auto& [type, kind] : cases) {
        SCOPED_TRACE(static_cast<int>(type));
        // Drops the focus left by the previous round, so that this round's click has to focus the
        // field and ask for the keyboard again.
        field->DeactivateInputField();
        field->contentType = type;
        const int before = started;
        ASSERT_TRUE(ui.Click("Canvas/Email"));
        EXPECT_TRUE(field->isFocused());
        EXPECT_GT(started, before);
        EXPECT_EQ(Input::textInputKind(), kind);
    }
    // The loop ends with the field focused as a Password, so the kind has to change from Password
    // to Text here without another click.
    field->contentType = InputField::ContentType::Standard;
    field->ForceLabelUpdate();
    EXPECT_EQ(Input::textInputKind(), TextInputKind::Text);
    // The hooks are set outside the fixture and would otherwise stay in place for the tests that
    // run afterwards.
    engine::input_detail::SetTextInputHooks(nullptr, nullptr);
}
