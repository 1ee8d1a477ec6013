/*
 * Runs the grid game as a scene: key presses become moves, the game's clock advances with the
 * frame time, and the board is painted as coloured quads. BuildGrid assembles the camera, the text
 * canvas and a GridView; a normal Update then fits the board to the screen, feeds a scripted key,
 * applies at most one move, advances time and refreshes the texts, while BuildOverlay draws from
 * the game's state. PlayHeadless drives the same path by loading the scene, handing the view its
 * seed, keys and output, and stepping the runtime. It reaches the view through the thread-local
 * `current`, which Awake sets and OnDestroy clears.
 */
#include "content/grid/GridScene.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include <fmt/format.h>

#include "content/game/GameScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"

namespace content::grid {

using namespace engine;

namespace {

thread_local GridView* current = nullptr;  // the scene's view, for headless play

const Color kBackground = Color::Hex(0x0E1628);
const Color kBoardFrame = Color::Hex(0x1A2540);
// Indexed by the board's colour numbers, which must therefore stay below kPaletteSize.
const Color kPalette[kPaletteSize] = {Color::Hex(0x2BC4A9), Color::Hex(0x3D7BFF), Color::Hex(0xFFB020),
                                      Color::Hex(0xFF5A6E), Color::Hex(0x9B6BFF)};
const Color kGuide = Color::Hex(0xF2F4F8);
const Color kPlayer = Color::Hex(0xFFD34D);
const Color kReveal = Color::Hex(0x7CF5E0);
const Color kWrong = Color::Hex(0xFF3B47);

// A soft-edged white disc, for the guide and the player piece.
std::shared_ptr<render::Texture> Disc() {
    // Built on the first call and then reused by this thread.
    static thread_local std::shared_ptr<render::Texture> tex;
    if (tex) return tex;
    constexpr int n = 64;
    tex = std::make_shared<render::Texture>(n, n);
    tex->name = "GridDisc";
    auto& px = tex->MutablePixels();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (x + 0.5f) - n / 2.0f, dy = (y + 0.5f) - n / 2.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Opaque up to 30 texels from the centre, gone from 31 on: a distance of 30.5 gives
            // 0.5, stored as 127. That one-texel ramp is the soft edge.
            const float a = std::clamp(n / 2.0f - 1.0f - d, 0.0f, 1.0f);
            uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            // The texels stay white and only alpha varies, which leaves the colour to the caller
            // of Quad.
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(a * 255);
        }
    return tex;
}

void Quad(render::DrawList2D& out, float x, float y, float w, float h, Color c,
          const std::shared_ptr<render::Texture>& tex = nullptr) {
    out.AddQuad(tex, Rect{}, {x, y}, {x + w, y + h}, {0, 0}, {1, 1}, c);
}

// A frame of `t` pixels inside the rectangle.
void Outline(render::DrawList2D& out, float x, float y, float w, float h, float t, Color c) {
    Quad(out, x, y, w, t, c);
    Quad(out, x, y + h - t, w, t, c);
    // The side strips start below the top strip and are 2t shorter, so the corners are not painted
    // twice, which would show with a translucent colour.
    Quad(out, x, y + t, t, h - 2 * t, c);
    Quad(out, x + w - t, y + t, t, h - 2 * t, c);
}

Color Dim(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }

// Leaves `key` untouched when it returns false. PlayHeadless uses it to check letters,
// FeedPendingKey to press them.
bool KeyStep(char letter, Key& key) {
    switch (letter) {
        case 'U':
            key = Key::Up;
            return true;
        case 'D':
            key = Key::Down;
            return true;
        case 'L':
            key = Key::Left;
            return true;
        case 'R':
            key = Key::Right;
            return true;
        default:
            return false;
    }
}

// Pixels per layout unit: the title band and its texts grow with the screen's short side.
float UiScale(int screenWidth, int screenHeight) {
    // A 1920x1080 screen gives 1080 / 540 = 2; a short side under 540 still gives 1, so texts
    // never shrink.
    return std::max(1.0f, std::min(screenWidth, screenHeight) / 540.0f);
}

// The band at the top that holds the title and the status line, in pixels.
float BandHeight(int screenWidth, int screenHeight) { return 96.0f * UiScale(screenWidth, screenHeight); }

}  // namespace

std::string FormatBoardRecord(const BoardRecord& r) {
    std::ostringstream s;
    // An empty move list prints as "-", so the field is never blank.
    s << "grid: board " << r.number << " (" << r.cols << "x" << r.rows << "), path " << r.pathLength
      << ", moves " << (r.moves.empty() ? "-" : r.moves) << ", result " << r.result << ", score " << r.score;
    return s.str();
}

void GridView::BoardRect(int screenWidth, int screenHeight, int cols, int rows, float& x, float& y, float& cell) {
    const float band = BandHeight(screenWidth, screenHeight);
    const float margin = std::max(16.0f, std::min(screenWidth, screenHeight) * 0.04f);
    const float areaW = std::max(1.0f, screenWidth - 2 * margin);
    const float areaH = std::max(1.0f, screenHeight - band - 2 * margin);
    // Whole-pixel cells, limited by the tighter direction. For 540x960 and 5x7 cells: band 96,
    // margin 21.6, area 496.8 by 820.8, so min(99.36, 117.26) gives 99, with x = floor(22.5) = 22
    // and y = floor(181.5) = 181. The max calls guard against a tiny window and a zero count.
    cell = std::floor(std::min(areaW / std::max(1, cols), areaH / std::max(1, rows)));
    x = std::floor((screenWidth - cell * cols) / 2);
    y = std::floor(band + margin + (areaH - cell * rows) / 2);
}

void GridView::Awake() {
    current = this;
    game_.onBoardEnd = [this](const BoardRecord& r) {
        // `report` is looked up when a board ends, not here, so PlayHeadless can set it after the
        // scene has loaded.
        if (report) *report << FormatBoardRecord(r) << '\n';
        Log::Debug("{}", FormatBoardRecord(r));
    };
}

// The registry is given this view's own pointer, so enabling and disabling must stay paired.
void GridView::OnEnable() { render::OverlayRegistry::Add(this); }
void GridView::OnDisable() { render::OverlayRegistry::Remove(this); }

void GridView::OnDestroy() {
    // Another view may have woken and taken the pointer already; only the current one clears it.
    if (current == this) current = nullptr;
}

void GridView::FeedPendingKey() {
    // One key a frame: pressed on one frame, released on the next, as a player's tap would be.
    static constexpr Key kArrows[] = {Key::Up, Key::Down, Key::Left, Key::Right};
    // Release comes first and ends the call, so a letter takes at least two frames and the same
    // arrow twice in a row gives two separate presses.
    for (Key k : kArrows)
        if (Input::GetKey(k)) {
            Input::SimulateKey(k, false);
            return;
        }
    // Keys wait in the queue through the guide and the end of a board, so none is spent while no
    // move is expected.
    if (pendingKeys.empty() || game_.phase() != GridGame::Phase::Play) return;
    Key key = Key::Unknown;
    if (KeyStep(pendingKeys.front(), key)) Input::SimulateKey(key, true);
    pendingKeys.pop_front();
}

void GridView::Update() {
    // The start waits for the first Update because the seed arrives after Awake can have run:
    // BuildGrid sets it once the component is added, and PlayHeadless replaces it after the load.
    if (!started_) {
        int cols = 0, rows = 0;
        GridGame::ShapeFor(Screen::width(), Screen::height(), cols, rows);
        game_.Start(seed, cols, rows);
        started_ = true;
    }
    if (Input::GetKeyDown(Key::Escape)) {
        game_.Finish();
        SceneManager::LoadScene(content::game::kMenuScene);
        // Keeps the rest of the frame from moving or advancing a game that has just been finished.
        return;
    }
    game_.FitTo(Screen::width(), Screen::height());
    FeedPendingKey();
    if (auto* c = canvas.get()) c->scaleFactor = UiScale(Screen::width(), Screen::height());
    struct Binding {
        Key a, b;
        Step step;
    };
    static constexpr Binding kBindings[] = {{Key::Up, Key::W, Step::Up},
                                            {Key::Down, Key::S, Step::Down},
                                            {Key::Left, Key::A, Step::Left},
                                            {Key::Right, Key::D, Step::Right}};
    // The first match wins and ends the search: Up and Right pressed in the same frame move only
    // up.
    for (const Binding& b : kBindings)
        if (Input::GetKeyDown(b.a) || Input::GetKeyDown(b.b)) {
            game_.Move(b.step);
            break;
        }
    game_.Advance(Time::deltaTime());
    // Comes last, so the texts show the phase and score left by this frame's move and time step.
    ShowStatus();
}

void GridView::ShowStatus() {
    if (auto* t = title.get()) t->SetText(fmt::format("GRID  ·  BOARD {}  ·  SCORE {}", game_.boardNumber(), game_.score()));
    auto* s = status.get();
    if (!s) return;
    switch (game_.phase()) {
        case GridGame::Phase::Guide:
            s->SetText("Watch the guide's path");
            break;
        case GridGame::Phase::Play:
            s->SetText("Your turn: retrace it with the arrows or WASD");
            break;
        case GridGame::Phase::Missed:
            s->SetText("Wrong cell: here is the path. Watch again");
            break;
        case GridGame::Phase::Won:
            s->SetText("Goal! A longer path comes next");
            break;
    }
}

void GridView::BuildOverlay(render::DrawList2D& out, int w, int h) {
    // Later quads cover earlier ones, so the order below matters: background, frame, cells,
    // markers, then the piece.
    Quad(out, 0, 0, static_cast<float>(w), static_cast<float>(h), kBackground);
    const Board& b = game_.board();
    // Before the first Update has started the game there is no board, and only the background is
    // drawn.
    if (b.cols == 0) return;
    float bx = 0, by = 0, cell = 0;
    BoardRect(w, h, b.cols, b.rows, bx, by, cell);
    const float pad = std::max(4.0f, cell * 0.08f);
    Quad(out, bx - pad, by - pad, cell * b.cols + 2 * pad, cell * b.rows + 2 * pad, kBoardFrame);
    const float gap = std::max(2.0f, std::floor(cell * 0.06f));
    const bool missed = game_.phase() == GridGame::Phase::Missed;
    for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < b.cols; ++x) {
            const Cell c{x, y};
            const float lit = game_.LitAmount(c);
            // An unlit cell shows its colour at 42%, a fully lit one at 100% and then 35% of the
            // way to white; at 0.5 that is 71% and 17.5%.
            Color col = Dim(kPalette[b.colours[static_cast<size_t>(b.Index(c))]], 0.42f + 0.58f * lit);
            col = Color::Lerp(col, Color::white(), 0.35f * lit);
            Quad(out, bx + x * cell + gap / 2, by + y * cell + gap / 2, cell - gap, cell - gap, col);
        }
    const auto cellRect = [&](Cell c, float inset, Color col) {
        Quad(out, bx + c.x * cell + inset, by + c.y * cell + inset, cell - 2 * inset, cell - 2 * inset, col);
    };
    const float ring = std::max(2.0f, std::floor(cell * 0.07f));
    const auto outline = [&](Cell c, Color col) {
        Outline(out, bx + c.x * cell + gap / 2, by + c.y * cell + gap / 2, cell - gap, cell - gap, ring, col);
    };
    if (missed) {
        // The whole path is ringed first, so the red fill stays on top, and the white start ring
        // below replaces the reveal colour on the first cell.
        for (const Cell& c : b.path) outline(c, kReveal);
        cellRect(game_.wrongCell(), gap / 2, Color(kWrong.r, kWrong.g, kWrong.b, 0.85f));
    }
    // Start and goal: the start ringed in white, the goal with a square in its middle.
    outline(b.path.front(), kGuide);
    // An inset of 0.34 on both sides leaves a square 0.32 of the cell wide: 32 pixels in a cell of
    // 100.
    cellRect(b.path.back(), cell * 0.34f, kGuide);
    const auto disc = [&](Cell c, float size, Color col) {
        // `size` is a share of the cell: 0.52 of a 100 pixel cell is 52, set in by 24 on each
        // side.
        const float s = cell * size;
        Quad(out, bx + c.x * cell + (cell - s) / 2, by + c.y * cell + (cell - s) / 2, s, s, col, Disc());
    };
    if (game_.phase() == GridGame::Phase::Guide) {
        disc(game_.guide(), 0.72f, Color(1, 1, 1, 0.25f));  // glow
        disc(game_.guide(), 0.5f, kGuide);
    } else {
        disc(game_.player(), 0.62f, Color(0, 0, 0, 0.35f));  // shadow ring
        disc(game_.player(), 0.52f, kPlayer);
    }
}

int PlayHeadless(Runtime& rt, uint32_t seed, const std::string& keys, std::ostream& out, int maxFrames) {
    // The whole string is checked before anything loads, so a bad letter returns 2 without a
    // single frame played.
    for (char k : keys) {
        Key key;
        if (!KeyStep(k, key)) {
            Log::Error("grid: --keys: '{}' is not a key (U, D, L or R)", std::string(1, k));
            return 2;
        }
    }
    if (!rt.LoadSceneNow(kSceneName) || !current) return 1;
    // Valid only while `current` is set; the loop tests that after each step before touching the
    // view again.
    GridView& view = *current;
    view.seed = seed;
    view.report = &out;
    view.pendingKeys.assign(keys.begin(), keys.end());
    int frames = 0;
    for (; frames < maxFrames; ++frames) {
        rt.Step();
        if (!current) break;  // left the scene
        const bool waiting = view.game().phase() == GridGame::Phase::Play;
        // An empty queue is not enough: the last arrow must also be released, and a board it ended
        // must give way to the next one's turn, unless maxFrames comes first.
        if (view.pendingKeys.empty() && waiting && !Input::GetKey(Key::Up) && !Input::GetKey(Key::Down) &&
            !Input::GetKey(Key::Left) && !Input::GetKey(Key::Right))
            break;
    }
    if (current) {
        // Finish runs while `report` is still set, so a board end it announces is still written.
        // The pointer is then dropped because the stream belongs to the caller.
        view.game().Finish();
        view.report = nullptr;
    }
    out.flush();
    return 0;
}

namespace {

void BuildGrid(Scene&) {
    GameObject& camObj = GameObject::Create("Main Camera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.backgroundColor = kBackground;

    ui::Canvas& canvas = ui::UiFactory::CreateCanvas("GridCanvas", 10);
    // Lets the scaleFactor that Update sets from the screen size decide the size of the texts.
    canvas.uiScaleMode = ui::Canvas::ScaleMode::ConstantPixelSize;
    Transform& root = canvas.gameObject().transform();
    const auto band = [&](const char* name, float top, float height, float size, Color color) -> ui::Text& {
        ui::Text& t = ui::UiFactory::CreateText(root, name, "", size, color, ui::TextAnchor::MiddleCenter);
        auto* rt = t.GetComponent<ui::RectTransform>();
        // Anchored to both top corners: the width follows the canvas less 32 units, and `top`
        // counts downwards from the edge.
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        rt->anchoredPosition = {0, -top};
        rt->sizeDelta = {-32, height};
        return t;
    };
    ui::Text& title = band("Title", 14, 36, 26, Color::Hex(0xF2F4F8));
    title.fontStyle = ui::FontStyle::Bold;
    // The title spans 14 to 50 and the status 52 to 82, both inside the 96 units that BandHeight
    // keeps free of the board.
    ui::Text& status = band("Status", 52, 30, 19, Color::Hex(0x9AA3B5));

    auto& view = GameObject::Create("Grid").AddComponent<GridView>();
    view.seed = static_cast<uint32_t>(Random::Range(0, 0x7fffffff));
    view.canvas = canvas;
    view.title = title;
    view.status = status;
}

}  // namespace

}  // namespace content::grid

namespace content {
void RegisterGridScene() { engine::SceneManager::Register(grid::kSceneName, grid::BuildGrid); }
}  // namespace content
