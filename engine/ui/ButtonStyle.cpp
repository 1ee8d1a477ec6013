/*
 * Restyles an existing button in place, through the Image on the button and the Text on its child
 * "Text". Settings common to the styles come first, then the chosen case overrides some of them,
 * and the caption's inset and width fitting come last. A button that lacks either part is left
 * untouched.
 */
#include "engine/ui/ButtonStyle.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutMarks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"

namespace engine::ui {

using namespace palette;

void StyleButton(Button& b, ButtonStyle style) {
    auto& go = b.gameObject();
    auto* img = go.GetComponent<Image>();
    Transform* captionT = go.transform().Find("Text");
    auto* text = captionT ? captionT->gameObject().GetComponent<Text>() : nullptr;
    if (!img || !text) return;
    text->fontSize = kButtonCaptionSize;
    text->fontStyle = FontStyle::Bold;
    text->color = kText;
    switch (style) {
        case ButtonStyle::Main:
            // Main differs from Primary in the caption size alone; the fill and the main action
            // mark come from the case below.
            text->fontSize = kMainCaptionSize;
            [[fallthrough]];
        case ButtonStyle::Primary:
            img->color = kAccent;
            if (!go.GetComponent<PrimaryAction>()) go.AddComponent<PrimaryAction>();
            break;
        case ButtonStyle::Secondary: {
            img->color = kOutline;
            // The outline: an inner panel in the window colour, under the caption.
            auto& inner = UiFactory::CreatePanel(go.transform(), "Inner", kWindow, true);
            inner.raycastTarget = false;
            inner.gameObject().GetComponent<RectTransform>()->Stretch(2, 2, 2, 2);
            // The panel was just added after the caption, and later siblings are drawn on top, so
            // without this it would cover the text.
            text->gameObject().transform().SetAsLastSibling();
            text->color = kAccentText;
            break;
        }
        case ButtonStyle::Facebook:
            img->color = kFacebookBlue;
            break;
        case ButtonStyle::Danger:
            img->color = kDanger;
            break;
        case ButtonStyle::Link:
            img->color = Color::clear();
            text->color = kAccentText;
            text->fontSize = kLinkCaptionSize;
            break;
        case ButtonStyle::Prize:
            img->color = kGold;
            text->color = kBackground;
            break;
    }
    // One line, clear of the frame: a long caption on a narrow button gets smaller, not wrapped.
    if (style != ButtonStyle::Link)
        text->gameObject().GetComponent<RectTransform>()->Stretch(kButtonCaptionInset, 0, kButtonCaptionInset, 0);
    // The fitter takes the font size found at its first fit as its largest: 44 for Main, 22 for
    // Link, 26 for the others. From there it goes down to 14 at the least.
    if (!text->gameObject().GetComponent<FitTextToWidth>()) text->gameObject().AddComponent<FitTextToWidth>().minFontSize = 14;
}

}  // namespace engine::ui
