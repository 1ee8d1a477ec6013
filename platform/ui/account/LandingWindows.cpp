// The landing container's windows, built with the screen kit: landing, log-in, registration,
// phone verification and registration success.
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "platform/ui/account/AccountWindows.h"
#include "platform/ui/account/LandingScreens.h"
#include "platform/ui/shell/KitLayouts.h"
#include "platform/ui/shell/ScreenKit.h"

namespace platform {
namespace {

using engine::ui::InputField;
using engine::ui::TextAnchor;
using engine::ui::UiFactory;

// Puts the label above the field and returns only the field. The label's object name is the
// field's name plus "Label", so "EmailField" gets "EmailFieldLabel".
CustomInput& LabelledField(engine::Transform& parent, const std::string& label, const std::string& name,
                           const std::string& placeholder, InputField::ContentType type = InputField::ContentType::Standard) {
    kit::Label(parent, name + "Label", label);
    return kit::Field(parent, name, placeholder, type);
}

// Two tab buttons side by side ("EmailTab", "PhoneTab"): the chosen one is underlined.
void Tabs(engine::Transform& parent, engine::Ref<ShellButton>& email, engine::Ref<ShellButton>& phone) {
    // The refs are handed back through the parameters: pass 0 fills email, pass 1 fills phone. No
    // tab is marked as chosen here; the window does that when it is enabled.
    auto& row = kit::Row(parent, "Tabs", 56, 0);
    for (int i = 0; i < 2; ++i) {
        engine::Ref<ShellText> caption;
        auto& b = kit::Button(row.transform(), i == 0 ? "EmailTab" : "PhoneTab", i == 0 ? "E-MAIL" : "PHONE",
                              kit::ButtonStyle::Link, &caption);
        // Both tabs get a flexible width, so they share the row between them.
        kit::SetFlexibleWidth(b.gameObject());
        auto& line = UiFactory::CreatePanel(b.transform(), "Underline", kit::kAccent, false);
        // The line lies on top of the tab and would otherwise catch presses meant for the button.
        line.raycastTarget = false;
        // Anchored from 10 to 90 percent of the tab's width, with no extra width in sizeDelta: on
        // a tab 200 wide the line runs from 20 to 180. The pivot and position at 0 put its 4 units
        // of height on the tab's bottom edge.
        kit::Rect(line.gameObject()).SetAnchors({0.1f, 0}, {0.9f, 0});
        kit::Rect(line.gameObject()).pivot = {0.5f, 0};
        kit::Rect(line.gameObject()).anchoredPosition = {0, 0};
        kit::Rect(line.gameObject()).sizeDelta = {0, 4};
        // CustomButton carries the two looks of a tab: the caption, the line and a colour for
        // either state. It has to be given this pass's caption and line, hence the locals inside
        // the loop.
        auto& tab = b.gameObject().AddComponent<CustomButton>();
        tab.btnTxt = caption;
        tab.underline = line.gameObject();
        tab.selectedClr = kit::kAccentText;
        tab.deselectedClr = kit::kFaintText;
        (i == 0 ? email : phone) = b;
    }
}

// The terms block: the acceptance box and the two links.
engine::GameObject& TermsBlock(engine::Transform& parent, engine::Ref<engine::ui::Toggle>& checkbox,
                               engine::Ref<ShellButton>& terms, engine::Ref<ShellButton>& privacy) {
    // Returns the block itself for the section to hold; the box and the two links go out through
    // the Ref parameters, which the registration window supplies from its own members.
    auto& block = kit::Section(parent, "Terms");
    // Relies on kit::Section having put a VerticalLayoutGroup on the block.
    block.GetComponent<engine::ui::VerticalLayoutGroup>()->spacing = 4;
    auto& toggle = UiFactory::CreateToggle(block.transform(), "AgreementCheckbox",
                                           "I have read and accept the Terms of Use and the Privacy Policy");
    // Tall enough for the sentence to take a second line, which the Wrap setting below allows.
    kit::SetHeight(toggle.gameObject(), 56);
    // The toggle's parts are found by the child names UiFactory gives them. If a name does not
    // match, that part merely keeps its default look.
    if (auto* label = toggle.transform().Find("Label"))
        if (auto* t = label->gameObject().GetComponent<engine::ui::Text>()) {
            t->fontSize = kit::kSmallSize;
            t->color = kit::kMutedText;
            t->horizontalOverflow = engine::ui::HorizontalWrapMode::Wrap;
        }
    if (auto* box = toggle.transform().Find("Background"))
        if (auto* img = box->gameObject().GetComponent<engine::ui::Image>()) img->color = kit::kCardHighlight;
    checkbox = toggle;
    // The links are separate buttons under the box because the words in the toggle's own label
    // cannot be pressed on their own: a press there belongs to the toggle.
    auto& links = kit::Row(block.transform(), "Links", 44, 12);
    auto& t = kit::Button(links.transform(), "TermsOfUse", "Terms of Use", kit::ButtonStyle::Link);
    auto& p = kit::Button(links.transform(), "PrivacyPolicy", "Privacy Policy", kit::ButtonStyle::Link);
    kit::SetFlexibleWidth(t.gameObject());
    kit::SetFlexibleWidth(p.gameObject());
    terms = t;
    privacy = p;
    return block;
}

// A link-styled button whose caption is split: a question in muted text, then the action word.
ShellButton& SplitLink(engine::Transform& parent, const std::string& name, const std::string& question,
                       const std::string& action, engine::Ref<ShellText>& questionOut,
                       engine::Ref<ShellText>& actionOut) {
    // The button's own caption becomes the action word and the question is added as a second text.
    // The two get half the width each and are aligned towards the middle, 6 units off it: on a
    // button 400 wide the question ends at 194 and the action starts at 206, however long either
    // text is.
    auto& b = kit::Button(parent, name, action, kit::ButtonStyle::Link, &actionOut);
    // Done before the question is added, so the search cannot pick up that text in place of the
    // caption.
    if (auto* t = b.gameObject().GetComponentInChildren<engine::ui::Text>(true)) {
        t->alignment = TextAnchor::MiddleLeft;
        t->fontStyle = engine::ui::FontStyle::Bold;
        kit::Rect(t->gameObject()).SetAnchors({0.5f, 0}, {1, 1});
        kit::Rect(t->gameObject()).SetOffsets({6, 0}, {0, 0});
    }
    auto& q = kit::TextIn(b.transform(), "Question", question, kit::kBodySize, TextAnchor::MiddleRight, kit::kMutedText);
    // The negative offset pulls the right edge in from the centre, mirroring the 6 units on the
    // action's side.
    kit::Rect(q.gameObject()).SetAnchors({0, 0}, {0.5f, 1});
    kit::Rect(q.gameObject()).SetOffsets({0, 0}, {-6, 0});
    // Lets a press on the question through to the button, so the whole line works as one link.
    if (auto* t = q.gameObject().GetComponent<engine::ui::Text>()) t->raycastTarget = false;
    questionOut = q;
    return b;
}

// ---- landing ----

void BuildLandingWindow(engine::GameObject& window, const PlatformCanvasLayout&) {
    // The landing window is the first page of the flow, so it has a close button and no back
    // button.
    auto page = kit::BuildPage(window, "Welcome", {.back = false, .close = true});
    auto& body = page.body->transform();
    auto& ui = window.AddComponent<LandingWindowUI>();
    // Takes two lists: the extras are the spacers and the brand, the buttons are the three sign-in
    // choices. The description and the switch link are in neither.
    auto& compact = window.AddComponent<kit::CompactWhenShort>();
    ui.closeBtn = page.close;

    compact.extras.emplace_back(kit::Spacer(body, 8));
    auto& brand = kit::Title(body, "Brand", "QUORVIX");
    // The colour is set both on the ShellText and on the engine Text below it, so the two agree
    // whichever of them is applied last.
    brand.color = kit::kAccentText;
    if (auto* t = brand.gameObject().GetComponent<engine::ui::Text>()) {
        t->color = kit::kAccentText;
        t->fontSize = 44;
    }
    kit::SetHeight(brand.gameObject(), 60);
    compact.extras.emplace_back(brand.gameObject());
    // Shown until the first mode is laid out (link mode keeps the description it finds).
    ui.landingWindowDescriptionText =
        kit::Paragraph(body, "Description", "Add another way to sign in to your Quorvix account");
    compact.extras.emplace_back(kit::Spacer(body, 8));

    // One caption ref serves three buttons. Each kit::Button call overwrites it, so it has to be
    // copied into its label member before the next call.
    engine::Ref<ShellText> caption;
    // The three captions start empty because their wording depends on the mode; the label refs
    // stored here let the window fill them in.
    ui.withFacebookBtn = kit::Button(body, "FacebookButton", "", kit::ButtonStyle::Facebook, &caption);
    ui.withFacebookTextLabel = caption;
    ui.withEmailBtn = kit::Button(body, "EmailButton", "", kit::ButtonStyle::Primary, &caption);
    ui.withEmailTextLabel = caption;
    // The phone button gets a section of its own, so hiding smsRegistrationOption takes the button
    // and its place in the column away together.
    auto& phoneOption = kit::Section(body, "PhoneOption");
    ui.smsRegistrationOption = phoneOption;
    ui.withPhoneBtn = kit::Button(phoneOption.transform(), "PhoneButton", "", kit::ButtonStyle::Secondary, &caption);
    ui.withPhoneTextLabel = caption;
    // Must stay below the three assignments, since the pointers are used without a check.
    for (auto* b : {ui.withFacebookBtn.get(), ui.withEmailBtn.get(), ui.withPhoneBtn.get()})
        compact.buttons.emplace_back(b->gameObject());

    compact.extras.emplace_back(kit::Spacer(body, 4));
    // Both halves of the switch link are stored, unlike in the other windows, because question and
    // action change with the mode.
    engine::Ref<ShellText> question, action;
    ui.loginOrSignUpInsteadBtn = SplitLink(body, "SwitchButton", "", "", question, action);
    ui.registerOrLoginTextLabel = question;
    ui.registerOrLoginActionTextLabel = action;
}

// ---- log-in ----

void BuildLoginWindow(engine::GameObject& window, const PlatformCanvasLayout&) {
    // Built with the default page options, which supply the back button used below.
    auto page = kit::BuildPage(window, "Log in");
    auto& body = page.body->transform();
    auto& ui = window.AddComponent<LoginWindowUI>();
    ui.backBtn = page.back;

    kit::Paragraph(body, "Intro", "Welcome back. Log in to get back into the tournament arena.");
    ui.fbBtn = kit::Button(body, "FacebookButton", "Log in with Facebook", kit::ButtonStyle::Facebook);
    // The tabs come before the sections, so they stay in place while the section under them
    // changes.
    Tabs(body, ui.emailBtn, ui.phoneBtn);

    // Both sections are built into the same body, and neither is switched off here; LoginWindowUI
    // picks one when the window is enabled.
    auto& email = kit::Section(body, "EmailSection");
    ui.emailSection = email;
    // The component sits on the section object and not on the window, so its Awake and OnEnable
    // follow the section being switched on.
    auto& e = email.AddComponent<LoginEmailUI>();
    e.emailField = LabelledField(email.transform(), "EMAIL", "EmailField", "you@example.com", InputField::ContentType::EmailAddress);
    // LabelledField is not used here, because the field has to share a row with the SHOW button;
    // the label is named by hand after the same pattern.
    kit::Label(email.transform(), "PasswordFieldLabel", "PASSWORD");
    auto& row = kit::Row(email.transform(), "PasswordRow", kit::kFieldHeight, 8);
    auto& pw = kit::Field(row.transform(), "PasswordField", "At least 8 characters", InputField::ContentType::Password);
    // The button has a fixed width of 96 and the field takes what is left of the row.
    kit::SetFlexibleWidth(pw.gameObject());
    e.passwordField = pw;
    // The caption has to match the field's starting type: SHOW goes with a hidden password.
    // ShowPasswordBtn_OnClick flips the two together from this state on.
    e.showPasswordBtn = kit::SmallButton(row.transform(), "ShowPassword", "SHOW", {96, kit::kFieldHeight},
                                         kit::ButtonStyle::Secondary);
    if (auto* t = e.showPasswordBtn->gameObject().GetComponentInChildren<engine::ui::Text>(true))
        t->fontSize = kit::kSmallSize;
    e.loginBtn = kit::Button(email.transform(), "LoginButton", "LOG IN");
    e.resetPasswordBtn = kit::Button(email.transform(), "ForgotPassword", "Forgot password?", kit::ButtonStyle::Link);

    auto& phone = kit::Section(body, "PhoneSection");
    ui.phoneSection = phone;
    auto& p = phone.AddComponent<LoginPhoneUI>();
    kit::Label(phone.transform(), "PhoneFieldLabel", "PHONE NUMBER");
    auto& prow = kit::Row(phone.transform(), "PhoneRow", kit::kFieldHeight, 8);
    // The prefix is plain text here, not an input, so LoginPhoneUI has only the number to read and
    // check.
    auto& prefix = kit::TextIn(prow.transform(), "Prefix", "+1", kit::kBodySize, TextAnchor::MiddleCenter, kit::kText, true);
    kit::SetWidth(prefix.gameObject(), 56);
    auto& number = kit::Field(prow.transform(), "PhoneField", "10-digit number");
    kit::SetFlexibleWidth(number.gameObject());
    p.phoneNumberField = number;
    kit::Paragraph(phone.transform(), "PhoneHint", "We will text you a one-time code.", TextAnchor::UpperLeft,
                   kit::kSmallSize, kit::kFaintText);
    p.loginBtn = kit::Button(phone.transform(), "LoginButton", "SEND CODE");
}

// ---- registration ----

void BuildRegistrationWindow(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto page = kit::BuildPage(window, "Create your account");
    auto& body = page.body->transform();
    auto& ui = window.AddComponent<RegistrationWindowUI>();
    ui.backBtn = page.back;
    // The title is kept so that the window can reword it, since the same window also serves for
    // linking a method to an account.
    ui.titleText = page.title;

    ui.fbBtn = kit::Button(body, "FacebookButton", "Sign up with Facebook", kit::ButtonStyle::Facebook);
    Tabs(body, ui.emailBtn, ui.phoneBtn);

    auto& email = kit::Section(body, "EmailSection");
    ui.emailSection = email;
    auto& e = email.AddComponent<RegistrationEmailUI>();
    // The section needs the window because the acceptance box it depends on is stored there, as
    // agreementCheckboxEmail.
    e.mainRegistrationUI = ui;
    e.emailField = LabelledField(email.transform(), "EMAIL", "EmailField", "you@example.com", InputField::ContentType::EmailAddress);
    // Taken from the field just created, so this line has to follow the assignment of emailField.
    e.isValidEmail = e.emailField->isValidImage;
    e.passwordField = LabelledField(email.transform(), "PASSWORD", "PasswordField", "At least 8 characters",
                                    InputField::ContentType::Password);
    e.isValidPassword = e.passwordField->isValidImage;
    // The results are split: the box and the links go to the window, the block as a whole to the
    // section, which can then show or hide it.
    e.termsAndConditionsView = TermsBlock(email.transform(), ui.agreementCheckboxEmail, ui.termsOfUseBtnEmail,
                                          ui.privacyPolicyBtnEmail);
    // Used again for the phone button further down, so it is copied into saveBtnText right after
    // each call.
    engine::Ref<ShellText> caption;
    e.continueBtn = kit::Button(email.transform(), "ContinueButton", "CREATE ACCOUNT", kit::ButtonStyle::Primary, &caption);
    e.saveBtnText = caption;
    // These only receive the two caption refs that SplitLink hands out. The wording of this link
    // is fixed, so nothing is kept and the second call may overwrite them.
    engine::Ref<ShellText> q, a;
    ui.loginBtnEmail = SplitLink(email.transform(), "LoginLink", "Have an account?", "LOG IN", q, a);

    auto& phone = kit::Section(body, "PhoneSection");
    ui.phoneSection = phone;
    auto& p = phone.AddComponent<RegistrationPhoneUI>();
    p.mainRegistrationUI = ui;
    kit::Label(phone.transform(), "PhoneFieldLabel", "PHONE NUMBER");
    auto& row = kit::Row(phone.transform(), "PhoneRow", kit::kFieldHeight, 8);
    // Unlike in the log-in window, the prefix is a real input, because RegistrationPhoneUI holds a
    // field and a validity mark for it.
    auto& prefix = kit::Field(row.transform(), "PrefixField", "+1");
    kit::SetWidth(prefix.gameObject(), 112);
    // Numbers are North American: the prefix is shown, not chosen.
    if (auto* f = prefix.textInput.get()) {
        f->SetText("+1");
        // Stops typing only; the text remains readable through the field like any other input.
        f->interactable = false;
    }
    p.phoneNumberPrefixField = prefix;
    p.isValidPrefixImage = prefix.isValidImage;
    auto& number = kit::Field(row.transform(), "PhoneField", "10-digit number");
    kit::SetFlexibleWidth(number.gameObject());
    p.phoneNumberField = number;
    p.isValidPhoneNumberImage = number.isValidImage;
    p.termsAndConditionsView = TermsBlock(phone.transform(), ui.agreementCheckboxPhone, ui.termsOfUseBtnPhone,
                                          ui.privacyPolicyBtnPhone);
    p.continueBtn = kit::Button(phone.transform(), "ContinueButton", "CREATE ACCOUNT", kit::ButtonStyle::Primary, &caption);
    p.saveBtnText = caption;
    ui.loginBtnPhone = SplitLink(phone.transform(), "LoginLink", "Have an account?", "LOG IN", q, a);

    // Added to the body and not to a section, so it stays below whichever section is shown.
    ui.learnMoreBtn = kit::Button(body, "LearnMore", "Learn more about Quorvix", kit::ButtonStyle::Link);
}

// ---- verification ----

void BuildVerifyPhoneWindow(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto page = kit::BuildPage(window, "Verify your phone");
    auto& body = page.body->transform();
    auto& ui = window.AddComponent<VerifyPhoneWindowUI>();
    ui.backBtn = page.back;

    kit::Spacer(body, 8);
    kit::Paragraph(body, "Intro", "Enter the code we sent by text message to");
    // Left blank, since the number is known only when the window is opened for a request.
    ui.phoneNumberText = kit::Heading(body, "PhoneNumber", "");
    kit::SetHeight(ui.phoneNumberText->gameObject(), 40);
    // The length is named only in the placeholder; nothing here limits how many digits can be
    // typed.
    ui.otpField = LabelledField(body, "CODE", "OtpField", "6-digit code", InputField::ContentType::IntegerNumber);
    ui.verifyBtn = kit::Button(body, "VerifyButton", "VERIFY");
    engine::Ref<ShellText> q, a;
    // As in the registration window, the two halves are not kept because their wording does not
    // change.
    ui.resendBtn = SplitLink(body, "ResendButton", "No code?", "SEND AGAIN", q, a);
}

// ---- registration success ----

void BuildRegistrationSuccessWindow(engine::GameObject& window, const PlatformCanvasLayout&) {
    // There is no back button: the account exists by now, and returning to the form would make no
    // sense.
    auto page = kit::BuildPage(window, "Account created", {.back = false});
    auto& body = page.body->transform();
    auto& ui = window.AddComponent<RegistrationSuccessUI>();
    auto& compact = window.AddComponent<kit::CompactWhenShort>();

    compact.extras.emplace_back(kit::Spacer(body, 24));
    // The check mark is a character drawn as text, so the title font has to contain it.
    auto& mark = kit::Title(body, "Mark", "\u2713");
    compact.extras.emplace_back(mark.gameObject());
    if (auto* t = mark.gameObject().GetComponent<engine::ui::Text>()) {
        t->fontSize = 72;
        t->color = kit::kAccentText;
    }
    mark.color = kit::kAccentText;
    kit::SetHeight(mark.gameObject(), 96);
    kit::Heading(body, "Heading", "Welcome to Quorvix!");
    kit::Paragraph(body, "Message", "Your account is ready: your progress, tokens and prizes are saved with it.");
    // Only fits sign-up by e-mail, so the object is stored separately from the general message
    // above it.
    auto& instructions = kit::Paragraph(body, "EmailInstructions",
                                        "We have sent you an e-mail. Open the link in it to confirm your address.");
    ui.emailInstructions = instructions.gameObject();
    kit::Spacer(body, 8);
    ui.continueBtn = kit::Button(body, "ContinueButton", "CONTINUE");
    ui.resendEmailButton = kit::Button(body, "ResendEmailButton", "RESEND E-MAIL", kit::ButtonStyle::Secondary);
}

}  // namespace

// The builders are private to this file, and this is how they are reached: by window name. The
// names are looked up as plain strings, so renaming one here without its user breaks the match.
// Registering a name again replaces the earlier builder. The builders share one signature, which
// is why they take a layout they leave unnamed.
void RegisterLandingWindows(WindowBuilders& builders) {
    builders["LandingWindow"] = &BuildLandingWindow;
    builders["LoginWindow"] = &BuildLoginWindow;
    builders["RegistrationWindow"] = &BuildRegistrationWindow;
    builders["VerifyPhoneWindow"] = &BuildVerifyPhoneWindow;
    builders["RegistrationSuccessWindow"] = &BuildRegistrationSuccessWindow;
}

}  // namespace platform
