// Whole games through the runner's script engine: bombs, the exit, teleports, edges, game over and Escape.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "device/input.h"
#include "device/random.h"
#include "game/game.h"
#include "tests/game/random_model.h"
#include "tests/support/replay.h"

namespace {

constexpr long kTurnDraws = 3000;  // 1000 points of x, y and colour

struct Cell {
  int c = 14, r = 2;
  bool operator==(const Cell&) const = default;
};
constexpr Cell kStart{14, 2};
constexpr Cell kExit{2, 11};

bool IsBomb(const Board& b, Cell cell) { return b.bombColumn[cell.r] == cell.c; }
bool IsTeleport(const Board& b, Cell cell) {
  return cell.c == cell.r && (cell.c == b.teleportA || cell.c == b.teleportB);
}
bool IsPlain(const Board& b, Cell cell) { return !IsBomb(b, cell) && !IsTeleport(b, cell) && !(cell == kExit); }

struct Move {
  const char* key;
  int dc, dr;
};
constexpr Move kMoves[] = {{"Left", -1, 0}, {"Right", 1, 0}, {"Down", 0, 1}, {"Up", 0, -1}};

Cell Step(Cell from, const Move& m) {
  Cell to{from.c + m.dc, from.r + m.dr};
  return to.c < 2 || to.c > 14 || to.r < 2 || to.r > 14 ? from : to;
}

// The shortest walk to `to` over plain cells only; empty when there is none.
std::vector<std::string> PathTo(const Board& b, Cell from, Cell to) {
  std::map<std::pair<int, int>, std::pair<Cell, const char*>> cameFrom;
  std::deque<Cell> open{from};
  cameFrom[{from.c, from.r}] = {from, nullptr};
  while (!open.empty()) {
    Cell at = open.front();
    open.pop_front();
    if (at == to) break;
    for (const Move& m : kMoves) {
      Cell next = Step(at, m);
      if (cameFrom.count({next.c, next.r}) || !(next == to || IsPlain(b, next))) continue;
      cameFrom[{next.c, next.r}] = {at, m.key};
      open.push_back(next);
    }
  }
  std::vector<std::string> keys;
  if (!cameFrom.count({to.c, to.r})) return keys;
  for (Cell at = to; !(at == from);) {
    auto [prev, key] = cameFrom[{at.c, at.r}];
    keys.insert(keys.begin(), key);
    at = prev;
  }
  return keys;
}

std::string Join(const std::vector<std::string>& keys) {
  std::string s;
  for (const std::string& k : keys) s += " " + k;
  return s;
}

std::vector<std::string> Repeat(const std::string& key, int n) { return std::vector<std::string>(n, key); }

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Pixels of `colour` in the 31 x 31 block at a cell.
int CountInCell(const Replay& r, Cell cell, int colour) {
  int n = 0;
  for (int y = 30 * cell.r; y <= 30 * cell.r + 30; ++y)
    for (int x = 30 * cell.c; x <= 30 * cell.c + 30; ++x) n += r.Pixel(x, y) == colour;
  return n;
}
// The walker's white square (its figure and a few stars aside) fills the cell's block.
bool WalkerAt(const Replay& r, Cell cell) { return CountInCell(r, cell, 15) > 700; }
bool TombstoneAt(const Replay& r, Cell cell) { return CountInCell(r, cell, 4) > 600; }

int Count(const Replay& r, const std::string& line) {
  return static_cast<int>(std::count(r.transcript.begin(), r.transcript.end(), line));
}

// Status writes after the last time `line` was written (all of them when it never was).
int StatusWritesAfter(const Replay& r, const std::string& line) {
  auto from = std::find(r.transcript.rbegin(), r.transcript.rend(), line);
  return static_cast<int>(std::count(r.transcript.rbegin(), from, "text 14,65: SCORE"));
}

// The last values the status lines showed.
std::string LastValue(const Replay& r, const std::string& prefix) {
  std::string last;
  for (const std::string& line : r.transcript)
    if (line.rfind(prefix, 0) == 0) last = line.substr(prefix.size());
  return last;
}
std::string LastScore(const Replay& r) { return LastValue(r, "text 14,70: "); }
std::string LastLives(const Replay& r) { return LastValue(r, "text 19,70: "); }

const std::string kBombMessage = "text 1,1: You lose one live!!!";
const std::string kTeleportMessage = "text 1,1: Teleport!!!";
const std::string kGameOver = "text 1,1: You lose!!!";

// Where a throw made at this random state lands.
Cell ThrowLanding(std::uint32_t state) {
  int c = DrawPick(state, 13) + 2;
  int r = DrawPick(state, 13) + 2;
  return {c, r};
}

}  // namespace

TEST(TurnLoop, FirstTurnShowsTheFieldAndStatus) {
  Replay r = RunReplay("x 1");
  EXPECT_EQ(r.outcome.kind, RunOutcome::Ended);
  EXPECT_TRUE(r.Shows("text 14,65: SCORE"));
  EXPECT_EQ(LastScore(r), " 0 ");
  EXPECT_EQ(LastLives(r), " 10 ");
  EXPECT_TRUE(WalkerAt(r, kStart));
  EXPECT_EQ(r.Pixel(60, 200), 15) << "field outline";
  EXPECT_EQ(r.Pixel(85, 340), 4) << "exit cell";
  EXPECT_EQ(r.Pixel(70, 345), 15) << "exit's E";
  // Bombs and teleports are gone once the turn has cleared the deal.
  EXPECT_EQ(CountInCell(r, {10, 2}, 6), 0);
  EXPECT_EQ(CountInCell(r, {11, 11}, 1) + CountInCell(r, {8, 8}, 1), 0);
}

// A bomb costs a life: the message, the tombstone where the player stood, and the dismissing key as the next
// board's first move.
TEST(TurnLoop, BombCostsALifeAndTheDismissingKeyIsTheFirstMove) {
  ExpectedDeal first = Foresee(StateAtFirstGame());
  int lefts = 14 - first.board.bombColumn[2];
  Cell bomb{first.board.bombColumn[2], 2};
  std::string walk = "x 1" + Join(Repeat("Left", lefts));

  Replay atBomb = RunReplay(walk);
  EXPECT_EQ(atBomb.outcome.kind, RunOutcome::Ended);
  EXPECT_EQ(atBomb.transcript.back(), kBombMessage);
  EXPECT_EQ(atBomb.bells, 1);
  EXPECT_TRUE(TombstoneAt(atBomb, bomb));
  EXPECT_FALSE(WalkerAt(atBomb, bomb));
  EXPECT_EQ(StatusWritesAfter(atBomb, ""), lefts) << "no status on the turn that met the bomb";

  ExpectedDeal second = Foresee(Advance(first.after, kTurnDraws * (1 + lefts)));
  ASSERT_TRUE(IsPlain(second.board, {14, 3})) << "the dismissing Down must land on a plain cell";
  Replay next = RunReplay(walk + " Down");
  EXPECT_EQ(Count(next, kBombMessage), 1);
  EXPECT_EQ(LastLives(next), " 9 ");
  EXPECT_EQ(LastScore(next), " 0 ");
  EXPECT_EQ(StatusWritesAfter(next, kBombMessage), 2) << "the new board's first turn, then the Down's";
  EXPECT_TRUE(WalkerAt(next, {14, 3}));
  EXPECT_FALSE(WalkerAt(next, kStart));

  // A Down typed ahead of the walk is queued before the wait begins, so it does not end it.
  Replay typedAhead = RunReplay("x 1 gap:0" + Join(Repeat("Left", lefts)) + " Down");
  EXPECT_EQ(typedAhead.transcript.back(), kBombMessage);
  EXPECT_EQ(Count(typedAhead, kBombMessage), 1);
}

// The exit scores 100 and grants a life with no message; typed-ahead keys are read in order.
TEST(TurnLoop, ExitScoresAndDealsANewBoard) {
  ExpectedDeal first = Foresee(StateAtFirstGame());
  std::vector<std::string> path = PathTo(first.board, kStart, kExit);
  ASSERT_FALSE(path.empty());
  for (const char* gap : {"", " gap:0"}) {
    SCOPED_TRACE(gap);
    Replay r = RunReplay("x 1" + std::string(gap) + Join(path));
    EXPECT_EQ(r.outcome.kind, RunOutcome::Ended);
    EXPECT_EQ(LastScore(r), " 100 ");
    EXPECT_EQ(LastLives(r), " 11 ");
    EXPECT_EQ(StatusWritesAfter(r, ""), static_cast<int>(path.size()) + 1) << "no status on the exit's turn";
    EXPECT_EQ(Count(r, kBombMessage) + Count(r, kTeleportMessage), 0);
    EXPECT_EQ(r.bells, 0);
    EXPECT_TRUE(WalkerAt(r, kStart));
  }
}

// The exit is tested before the bombs: a board whose row 11 hides its bomb in the exit cell still scores there.
TEST(TurnLoop, TheExitIsTestedBeforeABombOnIt) {
  std::uint32_t state = StateAtFirstGame();
  std::vector<std::string> path;
  for (int tries = 0; tries < 100000 && path.empty(); ++tries) {
    state = NextState(state);
    ExpectedDeal deal = Foresee(state);
    if (deal.board.bombColumn[11] == 2) path = PathTo(deal.board, kStart, kExit);
  }
  ASSERT_FALSE(path.empty()) << "no generator state deals a bomb on the exit with a way to it";
  Replay r = RunWithKeys(Join(path), "", [state] {
    SetRandomState(state);
    PlayGame();
  });
  EXPECT_EQ(Count(r, kBombMessage), 0) << "the bomb on the exit cell was met before the exit";
  EXPECT_EQ(r.bells, 0);
  EXPECT_EQ(LastScore(r), " 100 ");
  EXPECT_EQ(LastLives(r), " 11 ");
}

// Where a case wants the throw to land.
enum class Want { OnPlainCell, OnExit, OnBomb, BOntoA, AOntoB };

// A throw as a case wants it: after how many idle turns it comes, where it lands and where a second
// throw from there would land. Idle turns ('x' moves nothing) shift the draws until the throw lands
// where the case wants; `idle` is -1 when none of the first 5000 does.
struct Throw {
  int idle = -1;
  Cell landing;
  Cell again;
};

Throw FindThrow(const ExpectedDeal& first, std::size_t pathLength, Want want) {
  const Board& b = first.board;
  const Cell teleportA{b.teleportA, b.teleportA}, teleportB{b.teleportB, b.teleportB};
  for (int idle = 0; idle < 5000; ++idle) {
    std::uint32_t state = Advance(first.after, kTurnDraws * (1 + idle + static_cast<long>(pathLength)));
    Cell landing = ThrowLanding(state);
    Cell again = ThrowLanding(Advance(state, 2));
    Cell left = Step(landing, kMoves[0]);
    bool ok = want == Want::OnExit   ? landing == kExit
              : want == Want::OnBomb ? IsBomb(b, landing) && !(landing == kExit)
              : want == Want::BOntoA ? landing == teleportA && IsPlain(b, again)
              : want == Want::AOntoB ? landing == teleportB
                                     : IsPlain(b, landing) && IsPlain(b, left) && !(left == landing);
    if (ok) return {idle, landing, again};
  }
  return {};
}

// What a throw's landing did, the run left to its end: the exit scored, the bomb went off, teleportB
// threw again onto teleportA, or teleportA stayed on teleportB.
void ExpectLandingCounted(const Replay& r, Want want, const Throw& thrown, const Cell& teleportB) {
  using enum Want;
  const Cell& landing = thrown.landing;
  const Cell& again = thrown.again;
  switch (want) {
    case OnExit:
      EXPECT_EQ(Count(r, kTeleportMessage), 1);
      EXPECT_EQ(LastScore(r), " 100 ");
      EXPECT_EQ(LastLives(r), " 11 ");
      EXPECT_TRUE(WalkerAt(r, kStart));
      break;
    case OnBomb:
      EXPECT_EQ(Count(r, kTeleportMessage), 1);
      EXPECT_EQ(r.transcript.back(), kBombMessage);
      EXPECT_EQ(StatusWritesAfter(r, kTeleportMessage), 0);
      EXPECT_TRUE(TombstoneAt(r, landing));
      EXPECT_EQ(r.bells, 2);
      break;
    case BOntoA:
      EXPECT_EQ(Count(r, kTeleportMessage), 2);
      EXPECT_EQ(r.bells, 2);
      EXPECT_TRUE(WalkerAt(r, again));
      break;
    default:
      EXPECT_EQ(Count(r, kTeleportMessage), 1);
      EXPECT_EQ(r.bells, 1);
      EXPECT_TRUE(WalkerAt(r, teleportB)) << "drawn on the teleport it landed on";
      break;
  }
}

// A throw lands where the next two values say, and what it lands on counts in the same turn: the exit, a bomb,
// or teleportA (tested after teleportB, so it throws again), but not teleportB.
TEST(TurnLoop, TeleportThrowsAndTheLandingCounts) {
  ExpectedDeal first = Foresee(StateAtFirstGame());
  const Board& b = first.board;
  const Cell teleportA{b.teleportA, b.teleportA}, teleportB{b.teleportB, b.teleportB};
  using enum Want;
  struct Case {
    const char* what;
    Want want;
    Cell from;
  } cases[] = {{"plain cell", OnPlainCell, teleportA},
               {"exit", OnExit, teleportA},
               {"bomb", OnBomb, teleportA},
               {"teleportB onto teleportA throws again", BOntoA, teleportB},
               {"teleportA onto teleportB stays", AOntoB, teleportA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> path = PathTo(b, kStart, c.from);
    ASSERT_FALSE(path.empty());
    Throw thrown = FindThrow(first, path.size(), c.want);
    ASSERT_GE(thrown.idle, 0) << "no throw lands as wanted within 5000 idle turns";
    std::string script = "x 1" + Join(Repeat("x", thrown.idle) + path);
    if (c.want == OnPlainCell) {
      // The key that cuts the two-second wait short is the next move.
      Replay r = RunReplay(script + " Left");
      EXPECT_EQ(Count(r, kTeleportMessage), 1);
      EXPECT_EQ(r.bells, 1);
      EXPECT_EQ(StatusWritesAfter(r, kTeleportMessage), 2);
      EXPECT_TRUE(WalkerAt(r, Step(thrown.landing, kMoves[0])));
      EXPECT_EQ(LastLives(r), " 10 ");
      continue;
    }
    ExpectLandingCounted(RunReplay(script + " wait:5"), c.want, thrown, teleportB);
  }
}

// When both teleports share one cell, a step onto it throws the player once.
TEST(TurnLoop, EqualTeleportsThrowOncePerTurn) {
  ExpectedDeal first = Foresee(StateAtFirstGame());
  int lefts = 14 - first.board.bombColumn[2];
  for (int idle = 0; idle < 5000; ++idle) {
    ExpectedDeal second = Foresee(Advance(first.after, kTurnDraws * (1 + idle + lefts)));
    const Board& b = second.board;
    if (b.teleportA != b.teleportB) continue;
    Cell teleport{b.teleportA, b.teleportA};
    std::vector<std::string> path = PathTo(b, kStart, teleport);
    if (path.empty()) continue;
    Cell landing = ThrowLanding(Advance(second.after, kTurnDraws * (1 + static_cast<long>(path.size()))));
    if (!IsPlain(b, landing)) continue;
    // The first key of the path dismisses the bomb message and is the new board's first move.
    Replay r = RunReplay("x 1" + Join(Repeat("x", idle) + Repeat("Left", lefts) + path) + " wait:3");
    EXPECT_EQ(Count(r, kBombMessage), 1);
    EXPECT_EQ(Count(r, kTeleportMessage), 1);
    EXPECT_EQ(StatusWritesAfter(r, kTeleportMessage), 1);
    EXPECT_TRUE(WalkerAt(r, landing));
    return;
  }
  FAIL() << "no board with equal teleports found";
}

// Arrows against the field's edge, and keys that are not moves, change nothing but redraw the whole screen.
TEST(TurnLoop, EdgeKeysRedrawWithoutMoving) {
  ExpectedDeal first = Foresee(StateAtFirstGame());
  struct Case {
    Cell at;
    const char* key;
  } cases[] = {{kStart, "Right"},  {kStart, "Up"}, {{2, 4}, "Left"},
               {{14, 14}, "Down"}, {kStart, "x"},  {kStart, "Enter"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " at column " + std::to_string(c.at.c) + " row " + std::to_string(c.at.r));
    std::vector<std::string> path = PathTo(first.board, kStart, c.at);
    ASSERT_TRUE(c.at == kStart || !path.empty());
    Replay before = RunReplay("x 1" + Join(path));
    Replay after = RunReplay("x 1" + Join(path) + " " + c.key);
    ASSERT_TRUE(WalkerAt(before, c.at));
    EXPECT_TRUE(WalkerAt(after, c.at));
    EXPECT_EQ(StatusWritesAfter(after, ""), StatusWritesAfter(before, "") + 1);
    int differing = 0;
    for (std::size_t i = 0; i < after.screen.size(); ++i) differing += after.screen[i] != before.screen[i];
    EXPECT_GT(differing, 500) << "a new star field";
  }
}

// Ten bombs without an exit visit: the next board shows "You lose!!!" and waits for a new key.
TEST(TurnLoop, TenBombsEndTheGame) {
  std::vector<std::string> keys;
  std::uint32_t state = StateAtFirstGame();
  for (int board = 0; board < 10; ++board) {
    // Row 2 holds no teleport and no exit, so walking left along it always meets its bomb.
    ExpectedDeal deal = Foresee(state);
    int lefts = 14 - deal.board.bombColumn[2];
    keys = keys + Repeat("Left", lefts);
    state = Advance(deal.after, kTurnDraws * (1 + lefts));
  }
  Replay r = RunReplay("x 1" + Join(keys) + " Enter");
  EXPECT_EQ(r.outcome.kind, RunOutcome::Ended);
  EXPECT_EQ(Count(r, kBombMessage), 10);
  EXPECT_EQ(LastLives(r), " 1 ");
  ASSERT_FALSE(r.transcript.empty());
  EXPECT_EQ(r.transcript.back(), kGameOver) << "the key that dismissed the last bomb does not end this wait";
  EXPECT_EQ(Count(r, kGameOver), 1);
  EXPECT_EQ(r.bells, 10);
}

// Escape ends the game at once, whether on the first turn or as the key that dismisses a bomb.
TEST(TurnLoop, EscapeEndsTheGame) {
  ExpectedDeal first = Foresee(StateAtFirstGame());
  int lefts = 14 - first.board.bombColumn[2];
  struct Case {
    const char* what;
    std::string keys;
    int turns;
    const char* lives;
  } cases[] = {
      {"first turn", "Esc", 1, " 10 "},
      {"dismissing a bomb", Join(Repeat("Left", lefts)) + " Esc", lefts + 1, " 9 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Replay r = RunReplay("x 1 " + c.keys + " Left Left");
    EXPECT_EQ(StatusWritesAfter(r, ""), c.turns);
    EXPECT_EQ(LastScore(r), " 0 ");
    EXPECT_EQ(LastLives(r), c.lives);
    EXPECT_EQ(Count(r, kGameOver), 0);
    // Nothing of the game is drawn after the Escape: its last write is the status of the turn that read it.
    auto lastStatus = std::find(r.transcript.rbegin(), r.transcript.rend(), "text 19,65: LIVES");
    ASSERT_NE(lastStatus, r.transcript.rend());
    EXPECT_TRUE(std::none_of(r.transcript.rbegin(), lastStatus,
                             [](const std::string& line) { return line == kBombMessage || line == kTeleportMessage; }));
  }
}

// A modifier alone gives no key and a Ctrl+Break waits for the name prompt: neither redraws nor ends the game.
TEST(TurnLoop, PressesThatAreNoKeysLeaveTheGameRunning) {
  for (const char* press : {"Shift", "Ctrl+Break"}) {
    SCOPED_TRACE(press);
    Replay r = RunReplay(std::string("x 1 ") + press + " Left");
    EXPECT_EQ(r.outcome.kind, RunOutcome::Ended);
    EXPECT_EQ(StatusWritesAfter(r, ""), 2) << "the first turn, then the Left's";
    EXPECT_TRUE(WalkerAt(r, {13, 2}));
  }
}
