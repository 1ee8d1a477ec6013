/*
 * Fetches terms, privacy or tournament rules and lays the text out as one text box per line. On
 * showing, the window asks its container what was requested; terms and privacy HTML goes through
 * HTMLDataToText and then ToToolkitRichText, while rules are joined as plain lines. Both paths end
 * in SetTextBoxes, which reuses the boxes of earlier openings and then scrolls to the top. Since a
 * box holds a single line, the converter closes and reopens styles at each line break.
 */
#include "platform/ui/account/TermsViewer.h"

#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenContainers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace platform {
namespace {

using engine::Log;

constexpr char kLineBreak = '\n';
constexpr float kHeadingSize = 40;

// Copies into a new string and continues after each match, so inserted text is not searched again.
// The search text must not be empty: an empty match would leave pos where it is and the loop would
// not end.
void ReplaceAll(std::string& text, std::string_view find, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t hit; (hit = text.find(find, pos)) != std::string::npos; pos = hit + find.size()) {
        out.append(text, pos, hit - pos);
        out.append(with);
    }
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters for bytes of multi-byte characters, since tolower is undefined for negative
    // values other than EOF.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void DecodeEntities(std::string& s) {
    // The ampersand comes last so that text is decoded once. "&amp;lt;" matches no earlier entry
    // and becomes "&lt;"; with the ampersand first, it would go on to become "<".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kEntities = {{
        {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}};
    for (const auto& [find, with] : kEntities) ReplaceAll(s, find, with);
}

// One style open in the rich text: how it opens and closes, and which HTML tag closes it.
struct Style {
    std::string kind, open, close;
};

}  // namespace

// ---- conversion ----

std::string TermsOfUseAndRulesWindow::HTMLDataToText(std::string_view html) {
    // The two leading breaks become two empty lines above the text.
    std::string text = std::string(2, kLineBreak) + std::string(html);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTable = {{
        {"<strong>", "<b>"},
        {"</strong>", "</b>"},
        {"<p>", ""},
        {"</p>", "\n"},  // a paragraph ends its line
        {"<u>", ""},
        {"</u>", ""},
        {"<ol>", ""},
        {"</ol>", ""},
        {"<em>", ""},
        {"</em>", ""},
        {"</span>", ""},
        {"</li>", "\n"},  // so does a list item
        {"</a>", ""},
        {"&nbsp;", ""},
        {"&ndash;", "\xE2\x80\x93"},
        {"&ldquo;", "\""},
        {"&rdquo;", "\""},
    }};
    // This must run before the loop below, which would otherwise erase "<strong>" for its s and
    // lose the bold. Matching is exact and case-sensitive, so tags with attributes or capitals
    // pass through to the later steps.
    for (const auto& [find, with] : kTable) ReplaceAll(text, find, with);
    // Opening tags that begin with s, l, a or o (span, li, a, ol with attributes) go.
    for (size_t i = 0; i < text.size();) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '<' && (next == 's' || next == 'l' || next == 'a' || next == 'o')) {
            const size_t end = text.find('>', i);
            if (end == std::string::npos) break;  // unterminated: the rest stays as it is
            text.erase(i, end - i + 1);
            // The index stays put because the erase moved the following text to it. In
            // "<a><span>Hi" the second tag then begins at the same index and is removed too,
            // leaving "Hi".
            continue;
        }
        ++i;
    }
    return text;
}

std::string TermsOfUseAndRulesWindow::ToToolkitRichText(std::string_view in) {
    std::string out;
    std::vector<Style> open;
    std::string pending;  // plain text since the last tag
    const auto flush = [&] {
        // Entities are decoded only once the text has been split from the tags. Decoded earlier,
        // "&lt;b&gt;" would be taken for a bold tag by the scan below.
        DecodeEntities(pending);
        out += pending;
        pending.clear();
    };
    const auto closeAll = [&] {
        for (auto it = open.rbegin(); it != open.rend(); ++it) out += it->close;
    };
    const auto reopenAll = [&] {
        for (const auto& s : open) out += s.open;
    };
    // Makes each line complete in itself: "<b>One", a break and "Two</b>" come out as
    // "<b>One</b>", the break and "<b>Two</b>".
    const auto lineBreak = [&] {
        flush();
        closeAll();
        out += kLineBreak;
        reopenAll();
    };
    const auto push = [&](Style s) {
        flush();
        out += s.open;
        open.push_back(std::move(s));
    };
    // Closes the innermost style of this kind, even when others were opened inside it. Those are
    // closed first and reopened afterwards, so "<b>x<i>y</b>z</i>" gives
    // "<b>x<i>y</i></b><i>z</i>". Returns false, with nothing written, when no such style is open.
    const auto pop = [&](const std::string& kind) {
        auto it = std::find_if(open.rbegin(), open.rend(), [&](const Style& s) { return s.kind == kind; });
        if (it == open.rend()) return false;  // a closing tag without its opening one
        flush();
        // Turns the reverse position into a forward index: with b and i open, b lies one step from
        // the end, so 2 - 1 - 1 = 0.
        const size_t index = open.size() - 1 - size_t(it - open.rbegin());
        for (size_t k = open.size(); k-- > index;) out += open[k].close;
        open.erase(open.begin() + long(index));
        for (size_t k = index; k < open.size(); ++k) out += open[k].open;
        return true;
    };

    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == kLineBreak) {
            lineBreak();
            continue;
        }
        if (c != '<') {
            pending += c;
            continue;
        }
        // A tag is "<name ...>" or "</name>", with a letter first; anything else is text.
        size_t j = i + 1;
        const bool closing = j < in.size() && in[j] == '/';
        if (closing) ++j;
        const size_t nameStart = j;
        while (j < in.size() && std::isalnum(static_cast<unsigned char>(in[j]))) ++j;
        const size_t end = in.find('>', j);
        const size_t nextOpen = in.find('<', i + 1);
        // A "<" that meets another "<" before any ">" is text too: in "x<y <b>" the first one is
        // kept and "<b>" still works. The length test comes first, so in[nameStart] is read only
        // when it exists.
        if (j == nameStart || !std::isalpha(static_cast<unsigned char>(in[nameStart])) || end == std::string_view::npos ||
            (nextOpen != std::string_view::npos && nextOpen < end)) {
            pending += c;
            continue;
        }
        const std::string name = Lower(in.substr(nameStart, j - nameStart));
        // Continues at the ">", which the loop's own increment then steps over.
        i = end;
        // The digit test keeps "hr", also two letters starting with h, from counting as a heading.
        const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
        if (name == "br") {
            lineBreak();
        } else if (name == "b" || name == "strong" || name == "i" || name == "em") {
            const std::string kind = (name == "b" || name == "strong") ? "b" : "i";
            if (closing)
                pop(kind);
            else
                push({kind, "<" + kind + ">", "</" + kind + ">"});
        } else if (heading) {
            if (closing) {
                // All levels share the kind "h", so any closing heading tag ends the innermost
                // open heading. A stray one adds no line break.
                if (pop("h")) lineBreak();
            } else {
                // A heading starts a line of its own.
                if (!pending.empty() || (!out.empty() && out.back() != kLineBreak)) lineBreak();
                // The conversion to int makes the size read "40"; to_string on the float would
                // write decimals.
                push({"h", "<size=" + std::to_string(int(kHeadingSize)) + "><color=#F2F4F8><b>", "</b></color></size>"});
            }
        } else if (closing && (name == "div" || name == "ul" || name == "ol" || name == "table" || name == "tr" ||
                               name == "blockquote" || name == "p" || name == "li")) {
            // Lowercase "</p>" and "</li>" were already turned into breaks by HTMLDataToText.
            // Names are lowercased here, so a "</P>" that the exact table missed still ends its
            // line.
            lineBreak();
        }
        // Any other tag is dropped: the toolkit would show it as text.
    }
    flush();
    // Closes whatever the HTML left open, so the last line is balanced as well.
    closeAll();
    return out;
}

// ---- the window ----

void TermsOfUseAndRulesWindow::Awake() {
    if (auto* b = backToGameBtn.get()) {
        engine::Ref<TermsOfUseAndRulesWindow> self(this);
        b->AddListener([self] {
            if (auto* s = self.get()) s->CloseTermsAndConditions();
        });
    }
    if (auto* t = lineTemplate.get()) t->SetActive(false);
}

void TermsOfUseAndRulesWindow::OnEnable() {
    // The container this overlay belongs to tells what it was opened with.
    auto* parent = transform().parent();
    auto* container = parent ? parent->gameObject().GetComponent<ScreenContainer>() : nullptr;
    if (auto* lobby = dynamic_cast<TournamentLobbyScreenUI*>(container)) {
        if (gameObject().name == "RulesWindow")
            Init(lobby->rulesTournament);
        else
            Init(lobby->informationType, false);
    } else if (auto* landing = dynamic_cast<LandingScreenUI*>(container)) {
        Init(landing->informationType, true);
    }
    // Only the rules overload of Init leaves levelInfo set; the terms overload resets it, so one
    // opening does not request both texts.
    if (levelInfo)
        if (auto* ws = QuorvixWebService::Instance()) {
            engine::Ref<TermsOfUseAndRulesWindow> self(this);
            ws->GetTournamentRules(
                levelInfo->id,
                [self](const TournamentRulesResponse& r) {
                    if (auto* s = self.get()) s->OnRules(r);
                },
                [](const std::string& e) { Log::Warning("Rules: not read: {}", e); });
        }
}

// The boxes are emptied but kept for reuse, so the next opening does not show the old text while
// its request is under way.
void TermsOfUseAndRulesWindow::OnDisable() {
    for (auto& box : textBoxes)
        if (auto* t = box.get()) t->SetText("");
}

void TermsOfUseAndRulesWindow::Init(const std::optional<LevelsResponseData>& tournament) {
    levelInfo = tournament;
    if (levelInfo)
        if (auto* t = headerLabelTxt.get()) t->text = "Tournament Rules";
}

void TermsOfUseAndRulesWindow::Init(const std::string& informationType, bool /*isSignUp*/) {
    levelInfo.reset();
    auto* ws = QuorvixWebService::Instance();
    engine::Ref<TermsOfUseAndRulesWindow> self(this);
    auto ok = [self](const TermsOrPrivacyPolicyResponse& r) {
        if (auto* s = self.get()) s->OnTermsOrPrivacy(r);
    };
    auto fail = [](const std::string& e) { Log::Warning("Terms: not read: {}", e); };
    // Any other value leaves the header as it was and requests nothing.
    if (informationType == "TERMS_OF_USE") {
        if (auto* t = headerLabelTxt.get()) t->text = "Terms of Use";
        if (ws) ws->GetTermsOfUse(ok, fail);
    } else if (informationType == "PRIVACY_POLICY") {
        if (auto* t = headerLabelTxt.get()) t->text = "Privacy Policy";
        if (ws) ws->GetPrivacyInfo(ok, fail);
    }
}

void TermsOfUseAndRulesWindow::CloseTermsAndConditions() {
    if (auto* ui = QuorvixUI::Instance()) ui->BackFromTermsOfUseOrRulesWindow();
}

void TermsOfUseAndRulesWindow::OnTermsOrPrivacy(const TermsOrPrivacyPolicyResponse& r) {
    if (!r.IsSuccess() || !r.data) return;
    SetTextBoxes(ToToolkitRichText(HTMLDataToText(r.data->description)));
}

void TermsOfUseAndRulesWindow::OnRules(const TournamentRulesResponse& r) {
    if (!r.IsSuccess() || r.data.empty()) return;
    // Rules "A" and "B" give a break, A, a break, B and a break, which SetTextBoxes splits into
    // four pieces: empty, A, B, empty.
    std::string text(1, kLineBreak);
    for (const auto& rule : r.data) text += rule.description + kLineBreak;
    SetTextBoxes(text);
}

void TermsOfUseAndRulesWindow::SetTextBoxes(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t nl; (nl = text.find(kLineBreak, start)) != std::string::npos; start = nl + 1)
        pieces.push_back(text.substr(start, nl - start));
    // The rest after the last break is always added, so even an empty text gives one piece.
    pieces.push_back(text.substr(start));

    // Boxes destroyed elsewhere are dropped first; the loop below uses textBoxes[j] without a null
    // check and relies on this.
    textBoxes.erase(std::remove_if(textBoxes.begin(), textBoxes.end(), [](const auto& b) { return !b.get(); }),
                    textBoxes.end());
    auto* holder = contentHolderForText.get();
    auto* tmpl = lineTemplate.get();
    for (size_t j = 0; j < pieces.size(); ++j) {
        if (j < textBoxes.size()) {
            auto* box = textBoxes[j].get();
            box->SetText(pieces[j]);
            box->transform().SetLocalScale(engine::Vector3::one());
            continue;
        }
        if (!holder || !tmpl) break;
        auto& go = engine::GameObject::Instantiate(*tmpl, &holder->transform(), nullptr, nullptr);
        go.name = "Line";
        // New lines go to the end of the holder, so their order on screen follows the order of the
        // pieces.
        go.transform().SetAsLastSibling();
        go.transform().SetLocalScale(engine::Vector3::one());
        // The template is kept inactive, so its copy has to be switched on.
        go.SetActive(true);
        auto* box = go.GetComponent<engine::ui::Text>();
        if (!box) break;
        box->fontSize = kLineFontSize;
        box->SetText(pieces[j]);
        textBoxes.emplace_back(box);
    }
    // A shorter text than last time leaves boxes over. Each is hidden before it is destroyed, so
    // it does not show in the meantime.
    while (textBoxes.size() > pieces.size()) {
        if (auto* box = textBoxes.back().get()) {
            box->gameObject().SetActive(false);
            engine::Destroy(box->gameObject());
        }
        textBoxes.pop_back();
    }
    // A scroll still waiting from an earlier text is stopped, so that one at most is pending.
    StopTask(scrollTask_);
    scrollTask_ = StartTask(ScrollToTop());
}

engine::Task TermsOfUseAndRulesWindow::ScrollToTop() {
    // Scrolling waits two frames so that the new lines can be laid out first. The scroll view is
    // looked up only after the wait, as it may be gone by then.
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    if (auto* s = scrollbarForText.get()) s->SetVerticalNormalizedPosition(1);
}

void TermsOfUseAndRulesWindow::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(headerLabelTxt, backToGameBtn, scrollbarForText, contentHolderForText, lineTemplate);
    // The boxes are a list, so each entry is remapped in place.
    for (auto& b : textBoxes) b = map.Remap(b);
}

}  // namespace platform
