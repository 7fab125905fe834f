// The text-file rules on small files: items as the reader takes them, the append position, the write buffer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "device/failure.h"
#include "scores/text_file.h"
#include "tests/scores/score_files.h"

namespace {

std::string EveryByte(int first, int last) {
  std::string bytes;
  for (int c = first; c <= last; ++c) bytes.push_back(static_cast<char>(c));
  return bytes;
}

struct ReadCase {
  const char* name;
  std::string file;
  std::vector<std::string> items;
  bool pastEnd = false;  // the last read fails with "Input past end of file"
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const ReadCase kReadCases[] = {
    {"Record", "Ann 300 \r\n", {"Ann 300"}},
    {"QuotedKeepsCommaSpacesAndLineEnds", "\" a,b \r\n c \"  ,next\r\n", {" a,b \r\n c ", "next"}},
    {"QuotedThenCrLf", "\"x\"  \r\ny\r\n", {"x", "y"}},
    {"QuotedThenOtherByteStartsNextItem", "\"x\"y z\r\n", {"x", "y z"}},
    {"QuotedUntilTheEnd", "\"open", {"open"}},
    {"NulsDropped", std::string("a\0b,\"c\0d\"", 9), {"ab", "cd"}},
    {"LineFeedsInsideDropped", "ab\n\ncd\r\n", {"abcd"}},
    {"CrAfterDroppedLineFeedsDropped", "ab\n\rcd\r\ne\r\n", {"abcd", "e"}},
    {"LeadingTabsGoTrailingTabsStay", "\t a\t \r\n", {"a\t"}},
    {"CrWithoutLf", "a\rb\r\n", {"a", "b"}},
    {"EmptyItemsBetweenCommas", "a,,b", {"a", "", "b"}},
    {"EndMarkNotConsumed",
     "a\x1A"
     "b",
     {"a"}},
    {"SpacesThenEndMark", "a\r\n  \x1A", {"a"}, true},
    {"OnlySpaces", "   ", {}, true},
    {"EveryByteBeforeTheMark", EveryByte(0, 0xFF), {EveryByte(1, 9) + "\x0B\x0C", EveryByte(0x0E, 0x19)}},
    {"EveryByteAfterTheMark", EveryByte(0x1B, 0xFF), {EveryByte(0x1B, 0x2B), EveryByte(0x2D, 0xFF)}},
};
// clang-format on

class ReadFixture : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFixture, ReadsItems) {
  const ReadCase& c = GetParam();
  std::string path = MakeTempFolder() + "/scores.dat";
  WriteBytes(path, c.file);
  TextFile file = OpenTextFile(path, TextFileMode::Input);
  std::vector<std::string> items;
  std::string failure;
  try {
    while (!FileAtEnd(file)) items.push_back(FileReadItem(file));
  } catch (const RunFailure& f) {
    failure = f.message;
  }
  EXPECT_EQ(items, c.items);
  EXPECT_EQ(failure, c.pastEnd ? "Input past end of file" : "");
}

INSTANTIATE_TEST_SUITE_P(Scores, ReadFixture, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AppendCase {
  const char* name;
  std::string before;
  std::string after;  // once "New 1 \r\n" is appended
};

void PrintTo(const AppendCase& c, std::ostream* out) { *out << c.name; }

const std::string kLong = std::string(198, 'x') + "\r\n";

// clang-format off
const AppendCase kAppendCases[] = {
    {"Empty", "", "New 1 \r\n"},
    {"AtTheEnd", "Old 2 \r\n", "Old 2 \r\nNew 1 \r\n"},
    {"OverTheEndMark", "Old 2 \r\n\x1A", "Old 2 \r\nNew 1 \r\n"},
    // Written over the first mark and what follows it, never shortened.
    {"OverTheFirstMarkNotShortened",
     "A\r\n\x1A"
     "0123456789ABCDEF\x1A",
     "A\r\nNew 1 \r\n789ABCDEF\x1A"},
    // Only the last 128 bytes are looked at.
    {"MarkBeforeTheLast128Ignored", "\x1A" + kLong, "\x1A" + kLong + "New 1 \r\n"},
    {"MarkInTheLast128", kLong + "\x1A" + std::string(127, 'y'), kLong + "New 1 \r\n" + std::string(120, 'y')},
    // Text that does not end a line (another tool's, or a save cut off part way) gets its line end
    // first, so the new record never joins it.
    {"AfterALastLineWithoutLineEnd", "Ann 300", "Ann 300\r\nNew 1 \r\n"},
    {"AfterACutOffRecord", "Old 2 \r\nT9", "Old 2 \r\nT9\r\nNew 1 \r\n"},
    {"AfterALoneCr", "Old 2 \r", "Old 2 \r\nNew 1 \r\n"},
    {"OverAMarkAfterALineWithoutLineEnd", "Ann 300\x1A", "Ann 300\r\nNew 1 \r\n"},
    {"OverAMarkAtTheStart",
     "\x1A"
     "abcde",
     "New 1 \r\n"},
    // The mark is the first of the last 128 bytes; the byte before it lies just outside them.
    {"MarkFirstOfTheLast128AfterALineWithoutLineEnd", std::string(10, 'x') + "\x1A" + std::string(127, 'y'),
     std::string(10, 'x') + "\r\nNew 1 \r\n" + std::string(118, 'y')},
};
// clang-format on

class AppendFixture : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendFixture, WritesFromTheAppendPosition) {
  std::string path = MakeTempFolder() + "/scores.dat";
  WriteBytes(path, GetParam().before);
  TextFile file = OpenTextFile(path, TextFileMode::Append);
  FileWriteText(file, "New");
  FileWriteNumberLine(file, 1);
  CloseTextFile(file);
  EXPECT_EQ(Hex(ReadBytes(path)), Hex(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(Scores, AppendFixture, testing::ValuesIn(kAppendCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, BufferReachesTheFileWhenFullAndOutputCutsAtTheFirstWriteOut) {
  std::string path = MakeTempFolder() + "/scores.dat";
  WriteBytes(path, std::string(1000, 'o'));
  TextFile file = OpenTextFile(path, TextFileMode::Output);
  EXPECT_EQ(ReadBytes(path).size(), 1000u) << "opening alone keeps the old content";
  FileWriteText(file, std::string(511, 'n'));
  EXPECT_EQ(ReadBytes(path).size(), 1000u) << "511 bytes wait in the buffer";
  FileWriteText(file, "n");
  EXPECT_EQ(ReadBytes(path), std::string(512, 'n')) << "the full buffer is written over an emptied file";
  FileWriteText(file, "tail");
  CloseTextFile(file);
  EXPECT_EQ(ReadBytes(path), std::string(512, 'n') + "tail");
}

}  // namespace
