/*
 * Builds a repeatable board from a seed and number, then runs the game on it as a small state
 * machine. MakeBoard draws the colours and a path that never crosses itself; BeginBoard puts the
 * guide on the first cell. After Start, Advance moves time and Move handles keys: Advance leads
 * from Guide to Play, Move from Play to Missed or Won, and Advance from either back to Guide.
 * Everything on screen hangs on one running clock_, since litAt_ keeps the clock value at which a
 * cell was walked.
 */
#include "content/grid/GridGame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace content::grid {

char StepLetter(Step s) {
    switch (s) {
        case Step::Up:
            return 'U';
        case Step::Down:
            return 'D';
        case Step::Left:
            return 'L';
        case Step::Right:
            return 'R';
    }
    return '?';
}

namespace {

// splitmix64: a small generator whose sequence is fixed by its seed on every platform.
struct Rng {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be positive, as it is the divisor.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};


// A random self-avoiding walk of `length` cells by depth-first search with a bounded number of
// tries; false when the budget ran out.
bool RandomWalk(const Board& b, Rng& rng, int length, std::vector<Cell>& path) {
    std::vector<char> used(static_cast<size_t>(b.cols * b.rows), 0);
    int budget = 20000;
    // Each call adds one cell and, if no continuation works, takes it back from both path and
    // used, so the two agree at every depth. On failure path holds just the start cell.
    std::function<bool(Cell)> extend = [&](Cell c) -> bool {
        if (static_cast<int>(path.size()) == length) return true;
        // Once the budget is spent, every pending call fails at its next try, so the whole search
        // unwinds quickly.
        if (--budget < 0) return false;
        Step order[4] = {Step::Up, Step::Down, Step::Left, Step::Right};
        for (int i = 3; i > 0; --i) std::swap(order[i], order[rng.Below(i + 1)]);
        for (Step s : order) {
            const Cell n = Neighbour(c, s);
            if (!b.Inside(n) || used[static_cast<size_t>(b.Index(n))]) continue;
            used[static_cast<size_t>(b.Index(n))] = 1;
            path.push_back(n);
            if (extend(n)) return true;
            path.pop_back();
            used[static_cast<size_t>(b.Index(n))] = 0;
        }
        return false;
    };
    // Braces fix the order of evaluation, so the column is drawn before the row with every
    // compiler; otherwise one seed could give different boards.
    const Cell start{rng.Below(b.cols), rng.Below(b.rows)};
    path.assign(1, start);
    used[static_cast<size_t>(b.Index(start))] = 1;
    return extend(start);
}

}  // namespace

Cell Neighbour(Cell c, Step s) {
    switch (s) {
        case Step::Up:
            return {c.x, c.y - 1};
        case Step::Down:
            return {c.x, c.y + 1};
        case Step::Left:
            return {c.x - 1, c.y};
        case Step::Right:
            return {c.x + 1, c.y};
    }
    return c;
}

// Cell (x, y) becomes (y, x) in colours and path alike. On a 6 x 9 board, cell (4, 1) at index 10
// goes to (1, 4) at index 4 * 9 + 1 = 37 of the 9 x 6 one.
Board Board::Transposed() const {
    Board t;
    t.cols = rows;
    t.rows = cols;
    t.colours.resize(colours.size());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) t.colours[static_cast<size_t>(x * t.cols + y)] = colours[static_cast<size_t>(y * cols + x)];
    for (const Cell& c : path) t.path.push_back({c.y, c.x});
    return t;
}

Board MakeBoard(uint32_t seed, int number, int cols, int rows) {
    // Made upright and turned for a wide board, so both orientations of a window play one board.
    if (cols > rows) return MakeBoard(seed, number, rows, cols).Transposed();
    Board b;
    b.cols = std::max(2, cols);
    b.rows = std::max(2, rows);
    // The order of draws from here on (colours, then path) is part of the result: an extra or
    // moved draw changes the boards of existing seeds.
    Rng rng{(static_cast<uint64_t>(seed) << 32) ^ static_cast<uint64_t>(number) * 0x2545F4914F6CDD1Dull};
    b.colours.resize(static_cast<size_t>(b.cols * b.rows));
    for (auto& c : b.colours) c = static_cast<uint8_t>(rng.Below(kPaletteSize));
    // On a 6 x 9 board, board 1 has 3 cells and board 25 has 27, half of the 54; later ones stay
    // at 27.
    const int length = std::clamp(2 + number, 2, b.cols * b.rows / 2);
    if (!RandomWalk(b, rng, length, b.path)) {
        // A walk that always exists: along the rows, turning at each end.
        b.path.clear();
        for (int i = 0; i < length; ++i) {
            // With 6 columns, i = 5 gives (5, 0) and i = 6 gives (5, 1), so the turn joins
            // neighbours.
            const int y = i / b.cols, x = i % b.cols;
            b.path.push_back({y % 2 == 0 ? x : b.cols - 1 - x, y});
        }
    }
    return b;
}

bool PathIsSound(const Board& board) {
    if (board.path.size() < 2) return false;
    std::vector<char> seen(static_cast<size_t>(std::max(0, board.cols * board.rows)), 0);
    for (size_t i = 0; i < board.path.size(); ++i) {
        const Cell c = board.path[i];
        // Inside comes first because Index is a valid position in seen just for cells on the
        // board.
        if (!board.Inside(c) || seen[static_cast<size_t>(board.Index(c))]) return false;
        seen[static_cast<size_t>(board.Index(c))] = 1;
        if (i > 0) {
            const Cell p = board.path[i - 1];
            if (std::abs(c.x - p.x) + std::abs(c.y - p.y) != 1) return false;
        }
    }
    return true;
}

// A 1080 x 1920 window has scale 2 and margin 43.2, leaving 993.6 x 1641.6; 6 * 1641.6 / 993.6 is
// 9.9, so the board is 6 x 9.
void GridGame::ShapeFor(int width, int height, int& cols, int& rows) {
    // The area the board may take: the window less the title band and the margins (GridView).
    const double scale = std::max(1.0, std::min(width, height) / 540.0);
    const double margin = std::max(16.0, std::min(width, height) * 0.04);
    const double w = std::max(1.0, width - 2 * margin), h = std::max(1.0, height - 96.0 * scale - 2 * margin);
    const double shortSide = std::min(w, h), longSide = std::max(w, h);
    const int across = 6;
    const int along = std::clamp(static_cast<int>(std::floor(across * longSide / shortSide)), across, 16);
    const bool tall = h >= w;
    cols = tall ? across : along;
    rows = tall ? along : across;
}

void GridGame::Start(uint32_t seed, int cols, int rows) {
    seed_ = seed;
    nextCols_ = cols;
    nextRows_ = rows;
    number_ = 1;
    score_ = 0;
    clock_ = 0;
    board_ = MakeBoard(seed_, number_, cols, rows);
    BeginBoard(true);
}

void GridGame::FitTo(int width, int height) {
    if (board_.cols == 0) return;
    ShapeFor(width, height, nextCols_, nextRows_);
    // Compares orientation alone: a window that changes size but not orientation affects just the
    // next board. A square board is never turned.
    if ((board_.rows >= board_.cols) == (nextRows_ >= nextCols_) || board_.rows == board_.cols) return;
    board_ = board_.Transposed();
    auto flip = [](Cell c) { return Cell{c.y, c.x}; };
    player_ = flip(player_);
    wrong_ = flip(wrong_);
    std::vector<float> lit(litAt_.size());
    // board_ is already turned here, so board_.cols is the old row count and board_.rows the old
    // column count.
    for (int y = 0; y < board_.cols; ++y)
        for (int x = 0; x < board_.rows; ++x)
            lit[static_cast<size_t>(x * board_.cols + y)] = litAt_[static_cast<size_t>(y * board_.rows + x)];
    litAt_ = std::move(lit);
}

// Needs a board_ with a path. Resets the guide, the player and the lights but keeps the board,
// number and score, which lets a missed board be replayed.
void GridGame::BeginBoard(bool fresh) {
    if (fresh) moves_.clear();
    phase_ = Phase::Guide;
    phaseTime_ = 0;
    guideAt_ = 0;
    progress_ = 0;
    player_ = board_.path.front();
    litAt_.assign(static_cast<size_t>(board_.cols * board_.rows), -std::numeric_limits<float>::infinity());
    litAt_[static_cast<size_t>(board_.Index(board_.path.front()))] = clock_;
}

// Reads the live state, so callers update score_, moves_ and phase_ first. The callback runs
// inside Move or Finish, before they return.
void GridGame::EndBoard(const char* result) {
    if (!onBoardEnd) return;
    BoardRecord r;
    r.number = number_;
    r.cols = board_.cols;
    r.rows = board_.rows;
    r.pathLength = static_cast<int>(board_.path.size());
    r.moves = moves_;
    r.result = result;
    r.score = score_;
    onBoardEnd(r);
}

void GridGame::Advance(float seconds) {
    // Does nothing before Start, and the negated test also turns away NaN, which would otherwise
    // stay in clock_ for good.
    if (board_.cols == 0 || !(seconds > 0)) return;
    clock_ += seconds;
    phaseTime_ += seconds;
    switch (phase_) {
        case Phase::Guide:
            // Leftover time carries to the next beat, so a long frame moves the guide several
            // cells. The goal cell gets a full beat too: a path of 3 cells takes three beats, 1.35
            // seconds, before play begins.
            while (phaseTime_ >= kBeatSeconds && phase_ == Phase::Guide) {
                phaseTime_ -= kBeatSeconds;
                if (guideAt_ + 1 < static_cast<int>(board_.path.size())) {
                    ++guideAt_;
                    litAt_[static_cast<size_t>(board_.Index(guide()))] = clock_;
                } else {
                    phase_ = Phase::Play;
                    phaseTime_ = 0;
                }
            }
            break;
        case Phase::Missed:
            if (phaseTime_ >= kMissedSeconds) {
                moves_.clear();
                BeginBoard(false);
            }
            break;
        case Phase::Won:
            if (phaseTime_ >= kWonSeconds) {
                ++number_;
                // The shape last set by FitTo or Start takes effect here.
                board_ = MakeBoard(seed_, number_, nextCols_, nextRows_);
                BeginBoard(true);
            }
            break;
        case Phase::Play:
            break;
    }
}

// A step off the board returns before it is recorded, while a wrong step is recorded and ends the
// try. Stepping back onto the previous path cell counts as wrong.
bool GridGame::Move(Step step) {
    if (phase_ != Phase::Play) return false;
    const Cell next = Neighbour(player_, step);
    if (!board_.Inside(next)) return false;
    moves_ += StepLetter(step);
    // Stays within the path: it has at least two cells, and reaching the last one leaves Play.
    const Cell expected = board_.path[static_cast<size_t>(progress_ + 1)];
    if (!(next == expected)) {
        wrong_ = next;
        phase_ = Phase::Missed;
        phaseTime_ = 0;
        EndBoard("wrong");
        return true;
    }
    // Reached on a right step only, so after a miss player_ still stands on the last right cell
    // and wrong_ holds the other.
    player_ = next;
    ++progress_;
    litAt_[static_cast<size_t>(board_.Index(next))] = clock_;
    if (progress_ + 1 == static_cast<int>(board_.path.size())) {
        ++score_;
        phase_ = Phase::Won;
        phaseTime_ = 0;
        EndBoard("goal");
    }
    return true;
}

// Missed and Won boards were already reported by Move. Clearing moves_ keeps a second call from
// reporting the same board again.
void GridGame::Finish() {
    if (phase_ == Phase::Play && !moves_.empty()) EndBoard("unfinished");
    moves_.clear();
}

float GridGame::LitAmount(Cell c) const {
    if (!board_.Inside(c) || litAt_.empty()) return 0;
    // A cell not yet walked holds minus infinity, so its age is infinite and it stays dark. One
    // walked 0.3 seconds ago gives 1 - 0.3 / 1.2 = 0.75.
    const float age = clock_ - litAt_[static_cast<size_t>(board_.Index(c))];
    if (!(age >= 0) || age > kLitSeconds) return 0;
    return 1.0f - age / kLitSeconds;
}

}  // namespace content::grid
