#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "content/Scenes.h"
#include "content/grid/GridGame.h"
#include "content/grid/GridScene.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"

namespace content::grid {
namespace {

TEST(GridBoard, PathsAreConnectedInsideTheBoardAndReachTheGoalForManySeeds) {
    struct Shape {
        int cols, rows;
    };
    for (const Shape shape : {Shape{6, 10}, Shape{10, 6}, Shape{6, 6}, Shape{2, 2}, Shape{6, 12}})
        for (uint32_t seed = 0; seed < 200; ++seed)
            for (int number : {1, 2, 5, 12, 40}) {
                const Board b = MakeBoard(seed, number, shape.cols, shape.rows);
                SCOPED_TRACE(testing::Message() << shape.cols << "x" << shape.rows << " seed " << seed << " board "
                                                << number);
                ASSERT_EQ(b.colours.size(), static_cast<size_t>(shape.cols * shape.rows));
                ASSERT_TRUE(PathIsSound(b));
                const int expected = std::min(2 + number, shape.cols * shape.rows / 2);
                EXPECT_EQ(static_cast<int>(b.path.size()), expected);
                for (uint8_t c : b.colours) EXPECT_LT(c, kPaletteSize);
            }
}

TEST(GridBoard, TheSoundnessCheckRefusesBrokenPaths) {
    Board b = MakeBoard(3, 4, 6, 10);
    ASSERT_TRUE(PathIsSound(b));
    struct Case {
        const char* what;
        void (*spoil)(Board&);
    };
    const Case cases[] = {
        {"a jump", [](Board& x) { x.path[2] = {x.path[1].x + 2, x.path[1].y}; }},
        {"a cell twice", [](Board& x) { x.path.push_back(x.path[x.path.size() - 2]); }},
        {"off the board", [](Board& x) { x.path.push_back({-1, x.path.back().y}); }},
        {"one cell", [](Board& x) { x.path.resize(1); }},
    };
    for (const Case& c : cases) {
        Board spoilt = b;
        c.spoil(spoilt);
        EXPECT_FALSE(PathIsSound(spoilt)) << c.what;
    }
}

TEST(GridBoard, OneSeedGivesOneSequenceOfBoardsAndAWideBoardIsTheTallOneTurned) {
    for (int number = 1; number <= 6; ++number) {
        const Board a = MakeBoard(9, number, 6, 10), again = MakeBoard(9, number, 6, 10);
        EXPECT_EQ(a.path, again.path);
        EXPECT_EQ(a.colours, again.colours);
        const Board wide = MakeBoard(9, number, 10, 6).Transposed();
        EXPECT_EQ(a.path, wide.path);
        EXPECT_EQ(a.colours, wide.colours);
    }
    EXPECT_NE(MakeBoard(9, 3, 6, 10).path, MakeBoard(10, 3, 6, 10).path);
}

// Moves from one cell to its neighbour.
Step Toward(Cell from, Cell to) {
    if (to.x > from.x) return Step::Right;
    if (to.x < from.x) return Step::Left;
    return to.y > from.y ? Step::Down : Step::Up;
}

// A step from the start to a neighbour on the board that is not the path's next cell.
Step WrongFirstStep(const Board& b) {
    for (Step s : {Step::Up, Step::Down, Step::Left, Step::Right})
        if (b.Inside(Neighbour(b.path[0], s)) && !(Neighbour(b.path[0], s) == b.path[1])) return s;
    return Step::Up;
}

void WatchTheGuide(GridGame& g) {
    for (int i = 0; i < 200 && g.phase() != GridGame::Phase::Play; ++i) g.Advance(0.05f);
    ASSERT_EQ(g.phase(), GridGame::Phase::Play);
}

TEST(GridGame, KeysWaitForTheGuideTheGoalScoresAndBringsALongerPath) {
    GridGame g;
    std::vector<BoardRecord> records;
    g.onBoardEnd = [&](const BoardRecord& r) { records.push_back(r); };
    g.Start(4, 6, 10);
    const Board first = g.board();
    EXPECT_FALSE(g.Move(Toward(first.path[0], first.path[1])));  // the guide is still walking
    WatchTheGuide(g);
    for (size_t i = 1; i < first.path.size(); ++i) EXPECT_TRUE(g.Move(Toward(first.path[i - 1], first.path[i])));
    EXPECT_EQ(g.phase(), GridGame::Phase::Won);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, "goal");
    EXPECT_EQ(records[0].score, 1);
    EXPECT_EQ(records[0].pathLength, static_cast<int>(first.path.size()));
    EXPECT_EQ(records[0].moves.size(), first.path.size() - 1);
    g.Advance(GridGame::kWonSeconds + 0.01f);
    EXPECT_EQ(g.boardNumber(), 2);
    EXPECT_EQ(g.board().path.size(), first.path.size() + 1);
    EXPECT_EQ(g.phase(), GridGame::Phase::Guide);
}

TEST(GridGame, AWrongStepShowsThePathAndRestartsTheSameBoard) {
    GridGame g;
    std::vector<BoardRecord> records;
    g.onBoardEnd = [&](const BoardRecord& r) { records.push_back(r); };
    g.Start(11, 6, 10);
    const Board board = g.board();
    WatchTheGuide(g);
    const Step wrong = WrongFirstStep(board);
    EXPECT_TRUE(g.Move(wrong));
    EXPECT_EQ(g.phase(), GridGame::Phase::Missed);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, "wrong");
    EXPECT_EQ(records[0].score, 0);
    g.Advance(GridGame::kMissedSeconds + 0.01f);
    EXPECT_EQ(g.phase(), GridGame::Phase::Guide);
    EXPECT_EQ(g.boardNumber(), 1);
    EXPECT_EQ(g.board().path, board.path);
    EXPECT_EQ(g.player(), board.path[0]);
}

TEST(GridGame, TurningTheWindowTurnsTheBoardAndTheGameGoesOn) {
    GridGame g;
    g.Start(6, 6, 10);
    g.FitTo(540, 960);
    WatchTheGuide(g);
    const Board tall = g.board();
    ASSERT_TRUE(g.Move(Toward(tall.path[0], tall.path[1])));
    g.FitTo(960, 540);
    EXPECT_EQ(g.board().cols, 10);
    EXPECT_EQ(g.board().rows, 6);
    for (size_t i = 0; i < tall.path.size(); ++i)
        EXPECT_EQ(g.board().path[i], (Cell{tall.path[i].y, tall.path[i].x}));
    EXPECT_EQ(g.player(), (Cell{tall.path[1].y, tall.path[1].x}));
    EXPECT_TRUE(PathIsSound(g.board()));
    const Board& wide = g.board();
    for (size_t i = 2; i < wide.path.size(); ++i) ASSERT_TRUE(g.Move(Toward(wide.path[i - 1], wide.path[i])));
    EXPECT_EQ(g.phase(), GridGame::Phase::Won);
}

TEST(GridGame, TheBoardFillsTheWindowInBothOrientations) {
    struct Case {
        int w, h, cols, rows;
    };
    for (const Case c : {Case{540, 960, 6, 9}, Case{960, 540, 13, 6}, Case{1080, 2400, 6, 12},
                         Case{915, 412, 16, 6}, Case{412, 915, 6, 12}, Case{800, 800, 7, 6}}) {
        int cols = 0, rows = 0;
        GridGame::ShapeFor(c.w, c.h, cols, rows);
        EXPECT_EQ(cols, c.cols) << c.w << "x" << c.h;
        EXPECT_EQ(rows, c.rows) << c.w << "x" << c.h;
        float x = 0, y = 0, cell = 0;
        GridView::BoardRect(c.w, c.h, cols, rows, x, y, cell);
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + cell * cols, c.w);
        EXPECT_LE(y + cell * rows, c.h);
        // The board takes most of one side of the window.
        EXPECT_GT(std::max(cell * cols / c.w, cell * rows / c.h), 0.8f) << c.w << "x" << c.h;
    }
}

// The scene played through the input system, as `vanto --headless --scene Grid --keys` does.
std::string Play(uint32_t seed, const std::string& keys) {
    engine::Runtime rt;
    rt.AddSystem(std::make_shared<engine::InputSystem>());
    engine::AudioSystemOptions audio;
    audio.openDevice = false;
    rt.AddSystem(engine::AudioSystem::Create(audio));
    rt.AddSystem(std::make_shared<engine::RenderSystem>(engine::CreateNullBackend()));
    engine::Screen::Set(540, 960);
    content::RegisterScenes();
    std::ostringstream out;
    EXPECT_EQ(PlayHeadless(rt, seed, keys, out, 20000), 0);
    return out.str();
}

// The keys that retrace board `number` of `seed` on a portrait board.
std::string Solution(uint32_t seed, int number) {
    const Board b = MakeBoard(seed, number, 6, 9);
    std::string keys;
    for (size_t i = 1; i < b.path.size(); ++i) keys += StepLetter(Toward(b.path[i - 1], b.path[i]));
    return keys;
}

TEST(GridScene, HeadlessPlayPrintsALinePerBoard) {
    const std::string solved = Solution(21, 1) + Solution(21, 2);
    EXPECT_EQ(Play(21, solved),
              "grid: board 1 (6x9), path 3, moves " + Solution(21, 1) + ", result goal, score 1\n" +
                  "grid: board 2 (6x9), path 4, moves " + Solution(21, 2) + ", result goal, score 2\n");
    // A wrong first move, the board again, then part of it: unfinished.
    const std::string first = Solution(21, 1);
    const char wrong = StepLetter(WrongFirstStep(MakeBoard(21, 1, 6, 9)));
    const std::string out = Play(21, std::string(1, wrong) + first.substr(0, 1));
    EXPECT_EQ(out.find("grid: board 1 (6x9), path 3, moves " + std::string(1, wrong) + ", result wrong, score 0\n"), 0u)
        << out;
    EXPECT_NE(out.find("result unfinished, score 0"), std::string::npos) << out;
    std::ostringstream ignored;
    engine::Runtime rt;
    EXPECT_EQ(PlayHeadless(rt, 1, "RX", ignored, 10), 2);
}

}  // namespace
}  // namespace content::grid
