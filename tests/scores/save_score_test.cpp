// Saving a score: the name prompt's entry rules, the record's bytes, and what the list then shows.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "device/keys/codepage.h"
#include "scores/scores.h"
#include "tests/game/random_model.h"
#include "tests/scores/score_files.h"

namespace {

// Runs SaveScore directly under a scripted set of keys, without going through the menu, so the
// returned Replay holds the prompt's screen writes, bells and outcome. The tests below then check
// the bytes left in scores.dat and usually start a second run to see what the list makes of them.
// A by-value capture is const inside the lambda, so the score is copied to a modifiable local
// first.
Replay Save(const std::string& keys, const std::string& folder, std::int16_t score) {
  return RunWithKeys(keys, folder, [score] {
    std::int16_t s = score;
    SaveScore(s);
  });
}

// One scripted entry with everything it should cause. A refused entry stays in the same script,
// followed by the entry that replaces it, so the record shows only the accepted one.
struct SaveCase {
  const char* name;
  std::string keys;
  std::int16_t score;
  // A score of zero or more has a space before it where a negative one has its minus sign, and a
  // space also follows the digits: "Ann 300 " but "Ann-5 ".
  std::string record;              // the bytes the file gains
  // Rows are given as if the record were the first in the file, so they start at row 2. An
  // unquoted read splits at a comma, which is why "Smith, J 300" needs two lines.
  std::vector<std::string> lines;  // then listed after the heading
  int bells = 0;
};

// clang-format off
const SaveCase kSaveCases[] = {
    {"Ann", "A n n Enter", 300, "Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"EmptyName", "Enter", 300, " 300 \r\n", {"text 2,1: 300"}},
    {"EmptyNameScoreZero", "Enter", 0, " 0 \r\n", {"text 2,1: 0"}},
    {"NegativeScore", "A n n Enter", -5, "Ann-5 \r\n", {"text 2,1: Ann-5"}},
    {"UnquotedSpacesDropped", "Space Space A n n Space Space Enter", 300, "Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"QuotedCommaKept", "\" S m i t h , Space J \" Enter", 300, "Smith, J 300 \r\n",
     {"text 2,1: Smith", "text 3,1: J 300"}},
    {"QuotedSpacesKeptInTheFile", "\" Space Space A n n \" Enter", 300, "  Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"QuotedSpacesAfterKept", "\" A n n Space Space \" Enter", 300, "Ann   300 \r\n", {"text 2,1: Ann   300"}},
    {"QuotedSpacesInsideKept", "\" A Space Space B \" Enter", 300, "A  B 300 \r\n", {"text 2,1: A  B 300"}},
    {"QuotedOnlySpaces", "\" Space Space \" Enter", 300, "   300 \r\n", {"text 2,1: 300"}},
    {"UnquotedSpacesInsideKept", "A Space Space B Enter", 300, "A  B 300 \r\n", {"text 2,1: A  B 300"}},
    {"SpacesBeforeTheOpeningQuote", "Space Space \" A n n \" Enter", 300, "Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"SpacesAfterTheClosingQuote", "\" A n n \" Space Space Enter", 300, "Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"QuotedQuoteInsideEndsTheName", "\" A \" \" Enter B Enter", 3, "B 3 \r\n", {"text 2,1: B 3"}},
    {"UnquotedCommaAtTheEndRedone", "A n n , Enter B Enter", 3, "B 3 \r\n", {"text 2,1: B 3"}},
    {"QuotedCommaOnly", "\" , \" Enter", 3, ", 3 \r\n", {"text 3,1: 3"}},
    {"OpenQuoteWithoutClose", "\" A n n Enter", 300, "Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"QuoteInside", "A \" b Enter", 7, "A\"b 7 \r\n", {"text 2,1: A\"b 7"}},
    {"TypedAhead", "gap:0 B o b Enter", 1, "Bob 1 \r\n", {"text 2,1: Bob 1"}},
    {"BackspaceEdits", "A n x Backspace n Enter", 300, "Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"BackspaceOnEmptyEntry", "Backspace A Enter", 1, "A 1 \r\n", {"text 2,1: A 1"}},
    {"EscapeClearsTheEntry", "X y Esc A n n Enter", 300, "Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"CtrlZRefused", "A Ctrl+Z n n Enter", 300, "Ann 300 \r\n", {"text 2,1: Ann 300"}, 1},
    {"CodePageByte", "\xC3\xA9 Enter", 2, "\x82 2 \r\n", {"text 2,1: \x82 2"}},
    {"CommaRedoneUnquoted", "S m i t h , Space J Enter A n n Enter", 300, "Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"TextAfterClosingQuoteRedone", "\" A \" b Enter B Enter", 3, "B 3 \r\n", {"text 2,1: B 3"}},
};
// clang-format on

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveFixture : public testing::TestWithParam<SaveCase> {};

// The file starts with one record, so the comparison catches both a damaged old record and a wrong
// new one. The saved file is then read back by the program's own list in a separate run.
TEST_P(SaveFixture, AppendsTheRecord) {
  const SaveCase& c = GetParam();
  std::string folder = MakeTempFolder();
  std::string before = "Old 1 \r\n";
  WriteBytes(folder + "/scores.dat", before);
  Replay saved = Save(c.keys, folder, c.score);
  EXPECT_EQ(saved.outcome.kind, RunOutcome::Farewell) << saved.outcome.message;  // returned normally
  EXPECT_EQ(Hex(ReadBytes(folder + "/scores.dat")), Hex(before + c.record));
  EXPECT_EQ(saved.bells, c.bells);
  std::vector<std::string> expected = {"text 2,1: Old 1"};
  for (std::string line : c.lines) {
    // One row lower for the record already in the file.
    std::size_t comma = line.find(',');
    // The first comma is the one in the coordinates, even when the text has its own. For "text
    // 2,1: Ann 300" the row is the "2" between position 5 and the comma, giving "text 3,1: Ann
    // 300". Each expected line must keep this form, or the number conversion throws.
    line = "text " + std::to_string(std::stoi(line.substr(5, comma - 5)) + 1) + line.substr(comma);
    expected.push_back(line);
  }
  EXPECT_EQ(ListedLines(RunReplay("x 2", folder)), expected);
}

INSTANTIATE_TEST_SUITE_P(Scores, SaveFixture, testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder starts without a score file, so the exact match at the end shows that the refused
// "A,B" left no bytes and that saving creates the file. The prompt is 18 characters long, which
// puts the entry at column 19.
TEST(SaveScore, PromptAndRedoFromStartOnTheScreen) {
  std::string folder = MakeTempFolder();
  Replay r = Save("A , B Enter A Enter", folder, 1);
  // The prompt, the entry straight after its "?", a blank line, the refusal and a fresh prompt.
  std::vector<std::string> expected = {
      "text 1,1: What is your name?", "text 1,19: A", "text 1,20: ,", "text 1,21: B", "text 3,1: Redo from start",
      "text 4,1: What is your name?", "text 4,19: A"};
  EXPECT_EQ(r.transcript, expected);
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), "A 1 \r\n");
}

// The 256th letter must ring the bell and be dropped. -32768 is the lowest 16-bit score and, at
// six characters, the widest: 255 + 6 + 3 for the space and line end makes 264.
TEST(SaveScore, LongestNameAndTheBeepForOneMore) {
  std::string folder = MakeTempFolder();
  std::string keys = "gap:0";
  // Letters alternate so that the last one kept is b and the refused one is a; an entry that
  // overwrote its last letter would show in the file.
  for (int i = 0; i < 256; ++i) keys += i % 2 ? " a" : " b";
  Replay r = Save(keys + " Enter", folder, -32768);
  std::string name;
  for (int i = 0; i < 255; ++i) name += i % 2 ? 'a' : 'b';
  EXPECT_EQ(r.bells, 1);
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), name + "-32768 \r\n");  // the longest record, 264 bytes
  // Its list line of 261 characters takes rows 2 to 5.
  Replay list = RunReplay("x 2", folder);
  EXPECT_EQ(ListedLines(list), std::vector<std::string>{"text 2,1: " + name + "-32768"});
  // Three full rows of 80 hold the first 240 characters, leaving 21 for row 5: the name's last 15
  // letters and the six of the score.
  EXPECT_EQ(CellPixels(list, 5, 1, 21), RenderedCells(5, 1, (name + "-32768").substr(240)));
}

TEST(SaveScore, NameWithEveryTypableByte) {
  // Every byte 32 to 254 but the comma and the quote (which would split or quote the entry), typed as
  // the Unicode characters a modern keyboard sends; no script token gives 127 or the blank 255.
  std::string keys = "gap:0 !", name = "!";
  for (int c = 32; c <= 255; ++c) {
    // The exclamation mark is already in front. Without it the space, first in the loop, would
    // lead the entry and be dropped as an unquoted leading space.
    if (c == ',' || c == '"' || c == '!' || c == 127 || c == 255) continue;
    name.push_back(static_cast<char>(c));
    if (c == ' ') {
      keys += " Space";
    } else if (c < 128) {
      keys += std::string(" ") + static_cast<char>(c);
    } else {
      // The table starts at byte 128. Byte 0x82 uses index 2, and its character é is sent as C3
      // A9, the same pair as in the CodePageByte case.
      char32_t u = kCp437Upper[c - 128];
      std::string utf8;
      // Two bytes reach up to U+07FF and three up to U+FFFF; a table entry above that would need
      // another branch.
      if (u < 0x800)
        utf8 = {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
      else
        utf8 = {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                static_cast<char>(0x80 | (u & 0x3F))};
      keys += " " + utf8;
    }
  }
  std::string folder = MakeTempFolder();
  Replay r = Save(keys + " Enter", folder, 9);
  // The name comes to 220 characters, below the limit of 255, so a bell here would mean a refused
  // byte.
  EXPECT_EQ(r.bells, 0);
  EXPECT_EQ(Hex(ReadBytes(folder + "/scores.dat")), Hex(name + " 9 \r\n"));
  EXPECT_EQ(ListedLines(RunReplay("x 2", folder)), std::vector<std::string>{"text 2,1: " + name + " 9"});
}

TEST(SaveScore, BackspaceCrossesTheRowWrap) {
  std::string folder = MakeTempFolder();
  // 18 prompt characters, then 62 fill row 1; the 63rd wraps to row 2.
  std::string keys = "gap:0";
  for (int i = 0; i < 63; ++i) keys += " m";
  Replay r = Save(keys + " Backspace Backspace Backspace q Enter", folder, 0);
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), std::string(60, 'm') + "q 0 \r\n");
  // Three backspaces remove the m on row 2 and those in columns 80 and 79. The 60 left end at
  // column 78, q lands in 79, and column 80 must be blank again.
  EXPECT_EQ(CellPixels(r, 1, 78, 3), RenderedCells(1, 78, "mq "));
  EXPECT_EQ(CellPixels(r, 2, 1, 1), RenderedCells(2, 1, " "));
}

struct BreakCase {
  const char* name;
  std::string keys;
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class BreakFixture : public testing::TestWithParam<BreakCase> {};

// The Enter after the break key would complete the entry if the run went on, so the unchanged file
// shows that nothing was saved.
TEST_P(BreakFixture, EndsTheRunWithoutTheRecord) {
  std::string folder = MakeTempFolder();
  WriteBytes(folder + "/scores.dat", "Old 1 \r\n");
  Replay r = Save(GetParam().keys, folder, 300);
  EXPECT_EQ(r.outcome.kind, RunOutcome::Break);
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), "Old 1 \r\n");
}

INSTANTIATE_TEST_SUITE_P(Scores, BreakFixture,
                         testing::Values(BreakCase{"CtrlC", "A n n Ctrl+C Enter"},
                                         BreakCase{"CtrlBreak", "A n n Ctrl+Break Enter"},
                                         BreakCase{"CtrlBreakPendingBefore", "gap:0 Ctrl+Break A Enter"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole games through the menu, ended by Escape or by the last life.
TEST(SaveScore, EscapeOnTheFirstTurnSavesScoreZero) {
  std::string folder = MakeTempFolder();
  // The closing 2 is read by the menu after the name is saved, so a single transcript covers the
  // game, the prompt and the list.
  Replay r = RunReplay("x 1 wait:10 Esc A n n Enter 2", folder);
  EXPECT_EQ(Hex(ReadBytes(folder + "/scores.dat")), Hex("Ann 0 \r\n"));
  EXPECT_TRUE(r.Shows("text 2,1: Ann 0"));
}

TEST(SaveScore, EscapeThenEmptyName) {
  std::string folder = MakeTempFolder();
  Replay r = RunReplay("x 1 wait:10 Esc Enter 2", folder);
  EXPECT_EQ(Hex(ReadBytes(folder + "/scores.dat")), Hex(" 0 \r\n"));
  EXPECT_TRUE(r.Shows("text 2,1: 0"));
}

TEST(SaveScore, CtrlCAtThePromptIsTheBreakEnding) {
  std::string folder = MakeTempFolder();
  WriteBytes(folder + "/scores.dat", "Old 1 \r\n");
  Replay r = RunReplay("x 1 wait:10 Esc A n Ctrl+C", folder);
  EXPECT_EQ(r.outcome.kind, RunOutcome::Break);
  // The report starts right after the unfinished entry: 18 prompt characters and two letters put
  // it at column 21.
  EXPECT_TRUE(r.Shows("text 1,21: *Break*"));
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), "Old 1 \r\n");
}

// Ten bombs in a row, each board walked left along row 2 into its bomb.
std::string TenBombs() {
  std::string keys = "x 1";
  std::uint32_t state = StateAtFirstGame();
  for (int board = 0; board < 10; ++board) {
    ExpectedDeal deal = Foresee(state);
    // The walk starts at column 14, so a bomb in column 9 takes five Lefts.
    int lefts = 14 - deal.board.bombColumn[2];
    for (int i = 0; i < lefts; ++i) keys += " Left";
    // There is one more turn than there are Lefts: five give 3000 * 6 = 18000 draws. The state
    // must match the game's exactly, since a wrong count would foresee wrong boards from then on.
    state = Advance(deal.after, 3000 * (1 + lefts));  // each turn's 1000 points draw three values each
  }
  return keys;
}

// The dismissing keys double as the name's first letters, so a lost one would show in the record
// as "oe 0" or "e 0".
TEST(SaveScore, LastLifeThenTheName) {
  std::string folder = MakeTempFolder();
  // Z dismisses the tenth bomb and, with no board to play, stays queued; o dismisses "You lose!!!".
  // Both reach the prompt ahead of the keys typed there.
  Replay r = RunReplay(TenBombs() + " Z o e Enter 2", folder);
  EXPECT_TRUE(r.Shows("text 1,1: You lose!!!"));
  EXPECT_EQ(Hex(ReadBytes(folder + "/scores.dat")), Hex("Zoe 0 \r\n"));
  EXPECT_TRUE(r.Shows("text 2,1: Zoe 0"));
}

}  // namespace
