// One button style for every screen: the game's own screens (menu, start, settings, store, reward,
// revival, share, game over, chooser) make their buttons with the screen kit's styles, as the
// platform's windows and the dialogs do: a frame in one of the styles' colours, the caption in the
// style's colour, bold, at the kit's size (smaller only where it steps down to fit), clear of the
// frame by at least the kit's inset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "content/game/GameScenes.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutCheck.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "platform/ui/shell/ScreenKit.h"
#include "tests/platform/ui/ScreenFixture.h"

namespace {

namespace kit = platform::kit;

bool Same(engine::Color a, engine::Color b) {
    return std::fabs(a.r - b.r) < 0.01f && std::fabs(a.g - b.g) < 0.01f && std::fabs(a.b - b.b) < 0.01f &&
           std::fabs(a.a - b.a) < 0.01f;
}

class OneLook : public platformtest::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        rt_->AddSystem(std::make_shared<engine::RenderSystem>(engine::CreateNullBackend()));
    }
    // What is wrong with each button on the named canvases ("" when it is a kit button).
    std::string Faults(const std::vector<std::string>& canvases) {
        std::string out;
        for (auto* b : engine::FindObjectsOfType<engine::ui::Button>(true)) {
            engine::ui::Canvas* c = engine::ui::CanvasOf(b->gameObject());
            if (!c || std::find(canvases.begin(), canvases.end(), c->gameObject().name) == canvases.end()) continue;
            auto* frame = b->gameObject().GetComponent<engine::ui::Image>();
            engine::Transform* captionT = b->transform().Find("Text");
            auto* caption = captionT ? captionT->gameObject().GetComponent<engine::ui::Text>() : nullptr;
            if (!frame || !caption) continue;  // a row or a picture that takes taps, not a captioned button
            const std::string path = engine::ui::ObjectPath(b->gameObject());
            const bool link = Same(frame->color, engine::Color::clear());
            const engine::Color frames[] = {kit::kAccent, kit::kOutline, kit::kDanger, kit::kGold, kit::kFacebook,
                                            engine::Color::clear()};
            if (std::none_of(std::begin(frames), std::end(frames), [&](engine::Color k) { return Same(k, frame->color); }))
                out += path + ": a frame colour no style has\n";
            const engine::Color captions[] = {kit::kText, kit::kAccentText, kit::kBackground};
            if (std::none_of(std::begin(captions), std::end(captions), [&](engine::Color k) { return Same(k, caption->color); }))
                out += path + ": a caption colour no style has\n";
            const float size = link ? kit::kBodySize
                               : path == "MenuCanvas/Play" || path == "MainCanvas/Play" ? kit::kMainButtonTextSize
                                                                                        : kit::kButtonTextSize;
            if (caption->fontSize > size + 0.01f)
                out += path + ": caption at " + std::to_string(caption->fontSize) + ", the kit's is " +
                       std::to_string(size) + "\n";
            if (caption->fontStyle != engine::ui::FontStyle::Bold) out += path + ": caption not bold\n";
            auto* crt = caption->gameObject().GetComponent<engine::ui::RectTransform>();
            if (!link && crt && (crt->offsetMin().x < kit::kButtonInset - 0.01f ||
                                 -crt->offsetMax().x < kit::kButtonInset - 0.01f))
                out += path + ": caption nearer the frame than the kit's inset\n";
        }
        return out;
    }
};

// The menu's and the start screen's PLAY, a screen's one main action under no title bar, read as
// the main action: the kit's Main style, its caption the largest of the screen's buttons.
TEST_F(OneLook, TheGameScreensButtonsAreTheKitsButtons) {
    for (const auto& [scene, canvases] :
         {std::pair<const char*, std::vector<std::string>>{content::game::kMenuScene, {"MenuCanvas"}},
          {content::game::kMainScene, {"MainCanvas", "ChooserCanvas"}}}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(rt_->LoadSceneNow(scene));
        rt_->RunFrames(3);
        EXPECT_EQ(Faults(canvases), "");
        auto* play = engine::ui::UiTestDriver().Find(canvases[0] + "/Play/Text");
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->GetComponent<engine::ui::Text>()->fontSize, kit::kMainButtonTextSize);
    }
}

}  // namespace
