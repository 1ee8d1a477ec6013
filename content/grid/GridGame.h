#pragma once
// The grid game's rules, apart from drawing and input: a board of coloured cells with a path of
// neighbouring cells from a start to a goal; a guide walks the path one cell per beat, then the
// player retraces it one cell per key. A wrong cell shows the path and the board starts again; the
// goal scores and brings the next board, whose path is one cell longer.
//
// Everything is a function of the seed and the board's shape (GridGame::ShapeFor picks it from the
// window): board n of seed s is always the same board, its colours and its path; a wide board is the
// tall one of the same size turned, so a window turned mid-game keeps its board.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace content::grid {

struct Cell {
    int x = 0, y = 0;  // column from the left, row from the top
    bool operator==(const Cell&) const = default;
};

enum class Step { Up, Down, Left, Right };
char StepLetter(Step s);  // U, D, L, R
Cell Neighbour(Cell c, Step s);  // the cell one step away (it may be off the board)

struct Board {
    int cols = 0, rows = 0;
    std::vector<uint8_t> colours;  // palette index per cell, row by row
    std::vector<Cell> path;        // path.front() is the start, path.back() the goal

    bool Inside(Cell c) const { return c.x >= 0 && c.y >= 0 && c.x < cols && c.y < rows; }
    int Index(Cell c) const { return c.y * cols + c.x; }
    // The same board seen in the other orientation (columns become rows): neighbours stay neighbours.
    Board Transposed() const;
};

inline constexpr int kPaletteSize = 5;

// Board `number` (1, 2, ...) of `seed` on a cols x rows board: the path has 2 + number cells, up to
// half the board.
Board MakeBoard(uint32_t seed, int number, int cols, int rows);

// A path is sound when it has at least two cells, every cell is on the board, each follows its
// predecessor as a neighbour (up, down, left or right) and no cell comes twice.
bool PathIsSound(const Board& board);

// What became of one board: how long its path was, the moves made on it (U/D/L/R) and the result.
struct BoardRecord {
    int number = 0;
    int cols = 0, rows = 0;
    int pathLength = 0;
    std::string moves;
    std::string result;  // "goal", "wrong" or "unfinished"
    int score = 0;       // after this board
};

class GridGame {
  public:
    enum class Phase {
        Guide,   // the guide walks the path; keys do nothing
        Play,    // the player's turn
        Missed,  // a wrong cell: the path is shown, then the board starts again
        Won,     // the goal: a moment, then the next board
    };

    static constexpr float kBeatSeconds = 0.45f;    // the guide's pace
    static constexpr float kLitSeconds = 1.2f;      // how long a walked cell stays lit
    static constexpr float kMissedSeconds = 1.6f;   // the path shown after a wrong cell
    static constexpr float kWonSeconds = 0.9f;

    // The board's shape for a window: six cells across the short side of the area the board may
    // take, as many as fit along the long one (6 to 16).
    static void ShapeFor(int width, int height, int& cols, int& rows);

    void Start(uint32_t seed, int cols, int rows);
    // Follows the window: a board of the other orientation is turned (the game goes on), and the
    // next board takes the window's shape.
    void FitTo(int width, int height);
    void Advance(float seconds);
    // A key on the player's turn; anything else is ignored (false). A move off the board is ignored.
    bool Move(Step step);
    // Ends the game as the player leaves: the board in play is reported as unfinished when a move was
    // made on it.
    void Finish();

    Phase phase() const { return phase_; }
    const Board& board() const { return board_; }
    int boardNumber() const { return number_; }
    int score() const { return score_; }
    // Where the guide stands (Guide phase), and the player (Play and after).
    Cell guide() const { return board_.path[static_cast<size_t>(guideAt_)]; }
    Cell player() const { return player_; }
    int progress() const { return progress_; }  // path cells the player has retraced
    bool hasWrongCell() const { return phase_ == Phase::Missed; }
    Cell wrongCell() const { return wrong_; }
    // 0..1: how brightly a cell is lit by the guide's or the player's walk.
    float LitAmount(Cell c) const;

    std::function<void(const BoardRecord&)> onBoardEnd;

  private:
    void BeginBoard(bool fresh);
    void EndBoard(const char* result);

    uint32_t seed_ = 0;
    Board board_;
    int nextCols_ = 0, nextRows_ = 0;
    int number_ = 0, score_ = 0;
    Phase phase_ = Phase::Guide;
    float clock_ = 0, phaseTime_ = 0;
    int guideAt_ = 0, progress_ = 0;
    Cell player_, wrong_;
    std::vector<float> litAt_;  // per cell: the clock when it was last walked (or -inf)
    std::string moves_;
};

}  // namespace content::grid
