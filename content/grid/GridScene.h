#pragma once
// The scene "Grid": the grid game (GridGame.h) drawn on the screen and played with the arrow keys
// or WASD. The board fills what the window leaves below a title band, in either orientation, and
// follows the window when it turns. Escape goes back to the menu.
#include <deque>
#include <iosfwd>
#include <string>

#include "content/grid/GridGame.h"
#include "engine/core/Component.h"
#include "engine/render/Overlay2D.h"

namespace engine {
class Runtime;
namespace ui {
class Canvas;
class Text;
}  // namespace ui
}  // namespace engine

namespace content::grid {

inline constexpr const char* kSceneName = "Grid";

class GridView : public engine::ComponentT<GridView>, public engine::render::OverlayProvider {
  public:
    uint32_t seed = 1;
    engine::Ref<engine::ui::Canvas> canvas;
    engine::Ref<engine::ui::Text> title, status;
    // Headless play: keys (U, D, L, R) pressed one per frame whenever the board waits for a move.
    std::deque<char> pendingKeys;
    std::ostream* report = nullptr;  // where each board's line goes, when set

    GridGame& game() { return game_; }
    const GridGame& game() const { return game_; }

    int overlaySortOrder() const override { return -100; }  // under the title band's canvas
    void BuildOverlay(engine::render::DrawList2D& out, int screenWidth, int screenHeight) override;

    // The board's rectangle on a screen (pixels, origin top-left) and the side of one cell.
    static void BoardRect(int screenWidth, int screenHeight, int cols, int rows, float& x, float& y, float& cell);

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void FeedPendingKey();
    void ShowStatus();

    GridGame game_;
    bool started_ = false;
};

// A line for one board, as headless play prints it.
std::string FormatBoardRecord(const BoardRecord& r);

// Plays the scene on the given runtime (virtual clock) with `keys`, a string of U, D, L and R (the
// arrow keys), pressed through the input system one at a time whenever the board waits for a move;
// prints one line per board to `out`; stops once the keys are used and the board waits, or after
// `maxFrames`. Returns 0, 1 when the scene cannot be loaded, 2 for a letter that is not a key.
int PlayHeadless(engine::Runtime& rt, uint32_t seed, const std::string& keys, std::ostream& out, int maxFrames);

}  // namespace content::grid
