// The scripts' copy of the messages' quoting (tests/support/shown.sh) gives what Shown() gives.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/shown.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/replay.h"

namespace {

// Each value goes through Shown() and through the shell function, and the outputs must be equal
// byte for byte. The value reaches bash by way of a file and the result returns through a pipe.
// Since that comparison would still pass if both sides changed alike, the plain test holds Shown()
// to fixed strings.
struct ShownCase {
  const char* name;
  std::string bytes;
};

// clang-format off
const ShownCase kCases[] = {
    {"Plain", "/tmp/vantorisk-Ab12Cd/session.keys"},
    {"BackslashAndBlank", "C:\\my games\\x.keys"},
    {"ControlBytes", "a\tb\x1B[2Jc\x7F"},
    {"Utf8", "caf\xC3\xA9/\xE2\x82\xAC"},
    {"JustTheLongest", std::string(kLongestShown, 'x')},
    {"OneOver", std::string(kLongestShown + 1, 'x')},
    {"CutAfterAnEscape", std::string(kLongestShown - 1, 'x') + "\xC3\xA9 tail"},
    {"DeepFolder", "/tmp/" + std::string(120, 'd') + "/vantorisk-Ab12Cd/shot.png"},
};
// clang-format on

class ShownScript : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownScript, GivesWhatTheGameGives) {
  const ShownCase& c = GetParam();
  std::string folder = MakeTempFolder();
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // bash reads it.
  std::ofstream(folder + "/bytes", std::ios::binary) << c.bytes;
  const std::string helper = VANTORISK_SOURCE_DIR "/tests/support/shown.sh";
  // Inside the script $0 is the helper and $1 the bytes file. $(<...) drops trailing newlines and
  // cannot carry NUL bytes, so no case may depend on either.
  std::string command = "bash -c '. \"$0\" && shown \"$(<\"$1\")\"' '" + helper + "' '" + folder + "/bytes'";
  FILE* script = popen(command.c_str(), "r");
  ASSERT_NE(script, nullptr);
  std::string out;
  char chunk[256];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, script)) > 0;) out.append(chunk, got);
  // pclose waits for the script, and a helper that fails to load shows up here as a nonzero
  // status.
  EXPECT_EQ(pclose(script), 0);
  EXPECT_EQ(out, Shown(c.bytes));
}

// A long value keeps its start and its end whole, escapes uncut: a deep path still names its file.
TEST(Shown, LongValueKeepsItsStartAndEnd) {
  const std::string folder = "/tmp/" + std::string(120, 'd');
  // Each side keeps 40 characters: 5 + 35 at the start, 14 + 26 at the end.
  EXPECT_EQ(Shown(folder + "/vantorisk-Ab12Cd/shot.png"),
            "/tmp/" + std::string(35, 'd') + "..." + std::string(14, 'd') + "/vantorisk-Ab12Cd/shot.png");
  // The start stops at 38 because the next escape does not fit in the 2 characters left; the end
  // is 36 + 4 for \x1B.
  EXPECT_EQ(Shown(std::string(38, 'x') + "\xC3\xA9" + std::string(60, 'y') + "\x1B"),
            std::string(38, 'x') + "..." + std::string(36, 'y') + "\\x1B");
  // The limit is inclusive: a value of exactly this length is not cut.
  EXPECT_EQ(Shown(std::string(kLongestShown, 'x')), std::string(kLongestShown, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Shown, ShownScript, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
