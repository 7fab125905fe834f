// The list and clear screens and the start-up check, run end to end from the menu.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "tests/scores/score_files.h"

namespace {

struct ListCase {
  const char* name;
  std::string file;
  std::vector<std::string> lines;  // the writes after the heading
  const char* failure = nullptr;
};

// clang-format off
const ListCase kListCases[] = {
    {"AnnWith300", "Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"LastLineWithoutLineEnd", "Ann 300 \r\nBob 200 ", {"text 2,1: Ann 300", "text 3,1: Bob 200"}},
    // An empty item writes nothing, but its line end moves Bob one row down.
    {"EmptyLineListsAsEmptyRow", "Ann 300 \r\n\r\nBob 200 \r\n", {"text 2,1: Ann 300", "text 4,1: Bob 200"}},
    {"EndMarkAtTheEnd", "Ann 300 \r\n\x1A", {"text 2,1: Ann 300"}},
    {"EndMarkHidesTheRest", "Ann 300 \r\n\x1A" "Bob 200 \r\n", {"text 2,1: Ann 300"}},
    {"LineFeedsOnlyJoinOneLine", "Ann 300 \nBob 200 \nCy 1 \n", {"text 2,1: Ann 300 Bob 200 Cy 1"}},
    {"NegativeScore", "Ann-5 \r\n", {"text 2,1: Ann-5"}},
    {"CommaSplitsTheLine", "Smith, J 300 \r\n", {"text 2,1: Smith", "text 3,1: J 300"}},
    {"OrderKeptLowerBelowHigher", "Bob 900 \r\nAnn 100 \r\n", {"text 2,1: Bob 900", "text 3,1: Ann 100"}},
    {"LeadingSpacesDropped", "  Ann 300 \r\n", {"text 2,1: Ann 300"}},
    {"EmptyFile", "", {}},
    {"SpacesAfterLastLineEnd", "Ann 300 \r\n  ", {"text 2,1: Ann 300"}, "Input past end of file"},
};
// clang-format on

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class ListFixture : public testing::TestWithParam<ListCase> {};

TEST_P(ListFixture, ListsTheItems) {
  const ListCase& c = GetParam();
  std::string folder = MakeTempFolder();
  WriteBytes(folder + "/scores.dat", c.file);
  Replay r = RunReplay("x 2", folder);
  std::vector<std::string> lines = ListedLines(r);
  if (c.failure) {
    EXPECT_EQ(r.outcome.kind, RunOutcome::Failure);
    EXPECT_EQ(r.outcome.message, c.failure);
    lines.resize(std::min(lines.size(), c.lines.size()));  // the report follows the items
  } else {
    EXPECT_EQ(r.outcome.kind, RunOutcome::Ended);  // waiting for the key that ends the list
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), c.file) << "the list never changes the file";
}

INSTANTIATE_TEST_SUITE_P(Scores, ListFixture, testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Records(int count) {
  std::string file;
  for (int i = 1; i <= count; ++i) file += "P" + std::to_string(100 + i) + " " + std::to_string(i) + " \r\n";
  return file;
}

TEST(ScoreList, HeadingStaysWith27AndScrollsOffWith28) {
  std::string folder = MakeTempFolder();
  WriteBytes(folder + "/scores.dat", Records(27));
  Replay r27 = RunReplay("x 2", folder);
  EXPECT_EQ(CellPixels(r27, 1, 35, 10), RenderedCells(1, 35, "HIGHSCORES"));
  EXPECT_EQ(CellPixels(r27, 28, 1, 6), RenderedCells(28, 1, "P127 2"));
  EXPECT_TRUE(r27.Shows("text 28,1: P127 27"));

  WriteBytes(folder + "/scores.dat", Records(28));
  Replay r28 = RunReplay("x 2", folder);
  EXPECT_TRUE(r28.Shows("text 29,1: P128 28"));
  // The heading left the top; the first record took its row, the last stands on row 28.
  EXPECT_EQ(CellPixels(r28, 1, 1, 7), RenderedCells(1, 1, "P101 1 "));
  EXPECT_EQ(CellPixels(r28, 28, 1, 7), RenderedCells(28, 1, "P128 28"));
  EXPECT_EQ(CellPixels(r28, 29, 1, 80), RenderedCells(29, 1, std::string(80, ' ')));
}

TEST(ScoreList, KeyThatEndsTheListIsReadByTheMenu) {
  std::string folder = MakeTempFolder();
  WriteBytes(folder + "/scores.dat", "Ann 300 \r\n");
  EXPECT_EQ(RunReplay("x 2 4", folder).outcome.kind, RunOutcome::Farewell);
  // Any other key rebuilds the menu once more and waits again: the first menu, the one after the
  // list, and the one after the unknown key.
  Replay other = RunReplay("x 2 z", folder);
  EXPECT_EQ(other.outcome.kind, RunOutcome::Ended);
  EXPECT_EQ(std::count(other.transcript.begin(), other.transcript.end(), "text 12,37: MENU"), 3);
}

TEST(ScoreFile, StartUpCreatesAnEmptyFileAndKeepsAnExistingOne) {
  std::string folder = MakeTempFolder();
  Replay fresh = RunReplay("x 2", folder);
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), "");
  EXPECT_TRUE(ListedLines(fresh).empty());
  EXPECT_EQ(fresh.outcome.kind, RunOutcome::Ended);

  std::string kept = "Ann 300 \r\n\x1A tail";
  WriteBytes(folder + "/scores.dat", kept);
  RunReplay("x 4", folder);
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), kept);
}

TEST(ScoreFile, ClearEmptiesAndCreates) {
  std::string folder = MakeTempFolder();
  WriteBytes(folder + "/scores.dat", Records(40));
  Replay r = RunReplay("x 3 2", folder);
  EXPECT_TRUE(r.Shows("text 1,30: Completed"));
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), "");
  EXPECT_TRUE(ListedLines(r).empty());
}

}  // namespace
