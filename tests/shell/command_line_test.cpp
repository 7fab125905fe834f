// The command lines of the game and the runner: which argument lists run with which options, and which exit at once.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A stream's text holds `want`, or is empty when `want` is.
void ExpectStream(const char* stream, const std::string& text, const char* want) {
  // An empty `want` needs its own branch: find("") matches at 0 in whatever text there is, so the
  // search alone would let unexpected output pass. The pointer is read at once, so a row gives ""
  // and not a null pointer for a silent stream.
  if (*want) {
    EXPECT_NE(text.find(want), std::string::npos) << stream << " lacks \"" << want << "\":\n" << text;
  } else {
    EXPECT_EQ(text, "") << stream << " is not empty";
  }
}

// One row of the table below. Its arguments start after the program name, so a bare call is the
// empty list.
struct LineCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest demands.
  const char* name;
  std::vector<std::string> arguments;
  bool run;
  // Compared in every row, also when the game runs; those rows hold 0.
  int exitStatus;
  const char* out;      // stdout must contain this ("" : stdout is empty)
  const char* err;      // stderr must contain this ("" : stderr is empty)
  // A row that does not run passes kPlain just to fill the place.
  GameOptions options;  // checked when the game runs
};

// Builds the options a row expects. The fields it does not set keep their defaults and are
// compared too, so a row for --scale also proves that the flag left the scaling and the two key
// files alone.
GameOptions With(GameOptions::Display display, int scale, std::string folder, bool mute) {
  GameOptions options;
  options.display = display;
  options.scale = scale;
  options.dataFolder = std::move(folder);
  options.mute = mute;
  return options;
}

// The same for the two key files: display, scale, folder, mute and scaling stay at their defaults.
GameOptions Journal(std::string record, std::string play) {
  GameOptions options;
  options.recordFile = std::move(record);
  options.playFile = std::move(play);
  return options;
}

// Defined above the table because the table copies it while it is built, and objects in one source
// file are initialised from top to bottom.
const GameOptions kPlain;

// The same for the scaling flags. The expected value is the flag given last: --integer then
// --smooth gives Smooth, and the other way round gives Integer.
GameOptions Scaled(GameOptions::Scaling scaling) {
  GameOptions options;
  options.scaling = scaling;
  return options;
}

// clang-format off
const LineCase kLineCases[] = {
  {"NoArguments", {}, true, 0, "", "", kPlain},
  {"Fullscreen", {"--fullscreen"}, true, 0, "", "", With(GameOptions::Fullscreen, 0, "", false)},
  {"LaterDisplayFlagWins", {"--fullscreen", "--window"}, true, 0, "", "", With(GameOptions::Windowed, 0, "", false)},
  {"ScaleAndFolder", {"--scale", "3", "--data-dir", "/tmp/d"}, true, 0, "", "",
   With(GameOptions::DefaultDisplay, 3, "/tmp/d", false)},
  {"AttachedValues", {"--scale=2", "--data-dir=x y", "--mute"}, true, 0, "", "",
   With(GameOptions::DefaultDisplay, 2, "x y", true)},
  {"ScaleLimits", {"--scale", "1", "--scale", "16"}, true, 0, "", "", With(GameOptions::DefaultDisplay, 16, "", false)},
  {"Smooth", {"--smooth"}, true, 0, "", "", Scaled(GameOptions::Smooth)},
  {"Integer", {"--integer"}, true, 0, "", "", Scaled(GameOptions::Integer)},
  {"LaterScalingFlagWins", {"--integer", "--smooth"}, true, 0, "", "", Scaled(GameOptions::Smooth)},
  {"LaterScalingFlagWinsBack", {"--smooth", "--integer"}, true, 0, "", "", Scaled(GameOptions::Integer)},
  {"SharpAfterAnother", {"--integer", "--sharp"}, true, 0, "", "", Scaled(GameOptions::Sharp)},
  {"Help", {"--help"}, false, 0, "--scale N", "", kPlain},
  {"HelpNamesTheKeys", {"-h"}, false, 0, "Alt+Enter", "", kPlain},
  {"Version", {"--version"}, false, 0, "vantorisk " VANTORISK_VERSION "\n", "", kPlain},
  {"VersionAfterFlags", {"--mute", "--version"}, false, 0, "vantorisk ", "", kPlain},
  {"UnknownFlag", {"--bogus"}, false, 2, "", "unknown flag '--bogus'", kPlain},
  {"UnknownShortFlag", {"-x"}, false, 2, "", "unknown flag '-x'", kPlain},
  {"BadFlagBeatsHelp", {"--help", "--bogus"}, false, 2, "", "'--bogus'", kPlain},
  {"Positional", {"scores.dat"}, false, 2, "", "unexpected argument 'scores.dat'", kPlain},
  {"ScaleZero", {"--scale", "0"}, false, 2, "", "not '0'", kPlain},
  {"ScaleTooLarge", {"--scale", "17"}, false, 2, "", "not '17'", kPlain},
  {"ScaleNegative", {"--scale=-2"}, false, 2, "", "not '-2'", kPlain},
  {"ScaleFraction", {"--scale", "2.5"}, false, 2, "", "not '2.5'", kPlain},
  {"ScaleWord", {"--scale", "two"}, false, 2, "", "not 'two'", kPlain},
  {"ScaleTrailing", {"--scale", "2x"}, false, 2, "", "not '2x'", kPlain},
  {"ScaleMissing", {"--scale"}, false, 2, "", "--scale needs a value", kPlain},
  {"FolderMissing", {"--mute", "--data-dir"}, false, 2, "", "--data-dir needs a value", kPlain},
  {"FolderEmpty", {"--data-dir="}, false, 2, "", "--data-dir needs a folder", kPlain},
  {"ValueOnAPlainFlag", {"--mute=yes"}, false, 2, "", "--mute takes no value", kPlain},
  {"ValueOnHelp", {"--help=all"}, false, 2, "", "--help takes no value", kPlain},
  {"RecordAndPlay", {"--record", "new.keys", "--play=old.keys"}, true, 0, "", "", Journal("new.keys", "old.keys")},
  {"RecordMissing", {"--record"}, false, 2, "", "--record needs a value", kPlain},
  {"PlayEmpty", {"--play="}, false, 2, "", "--play needs a file name", kPlain},
  // A user's bytes other than printable ASCII as \xHH, a long value cut short.
  {"UnknownFlagWithControlBytes", {"--\x1b[31m\xff\nx"}, false, 2, "", "unknown flag '--\\x1B[31m\\xFF\\x0Ax'", kPlain},
  {"PositionalWithABackslash", {"a\\b"}, false, 2, "", "unexpected argument 'a\\b'", kPlain},
  {"ScaleWithAnEscape", {"--scale=\x1b"}, false, 2, "", "not '\\x1B'", kPlain},
  {"ScaleOfAHundredKilobytes", {"--scale", std::string(100000, '9')}, false, 2, "",
   "not '9999999999999999999999999999999999999999...9999999999999999999999999999999999999999'\n", kPlain},
};
// clang-format on

class CommandLineTest : public testing::TestWithParam<LineCase> {};

// The parser hands back its text in `out` and `err` instead of printing it, so the whole answer
// can be checked in process, without starting the game.
TEST_P(CommandLineTest, RunsOrExitsAsAsked) {
  const LineCase& c = GetParam();
  GameCommandLine line = ParseGameCommandLine(c.arguments);
  EXPECT_EQ(line.run, c.run);
  EXPECT_EQ(line.exitStatus, c.exitStatus);
  // Both streams are checked in every row: help and version must leave stderr empty, and a refusal
  // must leave stdout empty.
  ExpectStream("stdout", line.out, c.out);
  ExpectStream("stderr", line.err, c.err);
  // A refusal always shows the usage, so that the player sees how to ask.
  if (c.exitStatus == 2) {
    EXPECT_NE(line.err.find("usage: vantorisk"), std::string::npos) << line.err;
  }
  // Follows the row and not the result, so a line refused by mistake also shows how its options
  // differ. The fields are compared one by one to name the one that is wrong; a field added to
  // GameOptions is covered only once it has a line here.
  if (c.run) {
    EXPECT_EQ(line.options.display, c.options.display);
    EXPECT_EQ(line.options.scale, c.options.scale);
    EXPECT_EQ(line.options.dataFolder, c.options.dataFolder);
    EXPECT_EQ(line.options.mute, c.options.mute);
    EXPECT_EQ(line.options.scaling, c.options.scaling);
    EXPECT_EQ(line.options.recordFile, c.options.recordFile);
    EXPECT_EQ(line.options.playFile, c.options.playFile);
  }
}

// Makes one test of each row and names it after the row, so a single command line can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Shell, CommandLineTest, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Every flag the parser knows is in the help, with its value's name.
TEST(CommandLine, HelpListsEveryFlag) {
  // The flags are listed by hand, so a new flag must be added here to be covered. Those with a
  // value are searched together with its name: "--scale" alone in the help would not satisfy
  // "--scale N".
  std::string help = GameHelpText();
  for (const char* flag :
       {"--help", "--version", "--fullscreen", "--window", "--scale N", "--data-dir DIR", "--mute", "--sound",
        "--sharp", "--smooth", "--integer", "--record FILE", "--play FILE", "--no-settings"})
    EXPECT_NE(help.find(flag), std::string::npos) << flag << " is missing from the help:\n" << help;
}

// The runner reads its flags through the same reader: the same forms, its other arguments tokens in order
// with the keys files, each keys file kept to be read in its place.
struct RunnerCase {
  // Names the test, under the same rules as in LineCase.
  const char* name;
  std::vector<std::string> arguments;
  int exitStatus;     // 0 and no output: the run goes on
  const char* out;    // stdout must contain this ("" : stdout is empty)
  const char* err;    // stderr must contain this ("" : stderr is empty)
  // A keys file shows only its name here, since parsing does not open it: "x", "--keys-file",
  // "a.keys" gives "x <a.keys>". Compared only when the run goes on, so refused rows leave it
  // empty.
  const char* order;  // the script's parts as "token" and "<file>", space-separated
  // "." is what a line without --data-dir gives. Like `order`, it is compared only when the run
  // goes on.
  const char* dataFolder;
};

// clang-format off
const RunnerCase kRunnerCases[] = {
  {"NoArguments", {}, 0, "", "", "", "."},
  {"TokensAndKeysFilesInOrder", {"x", "--keys-file", "a.keys", "wait:1 4", "--keys-file=b.keys"}, 0, "", "",
   "x <a.keys> wait:1 4 <b.keys>", "."},
  {"FlagsAnywhere", {"x", "--data-dir", "/tmp/d", "--transcript", "4"}, 0, "", "", "x 4", "/tmp/d"},
  {"AttachedValue", {"--data-dir=/tmp/e"}, 0, "", "", "", "/tmp/e"},
  {"DashesAreKeys", {"-", "-x"}, 0, "", "", "- -x", "."},
  {"Version", {"--version"}, 0, "vantorisk-replay " VANTORISK_VERSION "\n", "", "", "."},
  {"Help", {"-h"}, 0, "--keys-file FILE", "", "", "."},
  {"UnknownFlag", {"x", "--bogus"}, 2, "", "vantorisk-replay: unknown flag '--bogus'", "", "."},
  {"BadFlagBeatsVersion", {"--version", "--bogus"}, 2, "", "unknown flag '--bogus'", "", "."},
  {"FolderEmpty", {"--data-dir", ""}, 2, "", "--data-dir needs a folder", "", "."},
  {"FolderMissing", {"--data-dir"}, 2, "", "--data-dir needs a value (--data-dir DIR)", "", "."},
  {"KeysFileEmpty", {"--keys-file="}, 2, "", "--keys-file needs a file name", "", "."},
  {"ValueOnAPlainFlag", {"--transcript=yes"}, 2, "", "--transcript takes no value", "", "."},
  {"ScreenshotWithoutFolder", {"--screenshot", "/nonexistent/x.png"}, 2, "",
   "cannot write the screenshot '/nonexistent/x.png': its folder does not exist", "", "."},
};
// clang-format on

class RunnerLineTest : public testing::TestWithParam<RunnerCase> {};

TEST_P(RunnerLineTest, RunsOrExitsAsAsked) {
  const RunnerCase& c = GetParam();
  RunnerCommandLine line = ParseRunnerCommandLine(c.arguments);
  // The row has no field of its own for this. Status 0 with no output means run; --version has
  // status 0 but text on stdout, and an unknown flag has status 2, so neither runs.
  EXPECT_EQ(line.run, c.exitStatus == 0 && !*c.out);
  EXPECT_EQ(line.exitStatus, c.exitStatus);
  ExpectStream("stdout", line.out, c.out);
  if (*c.err) {
    // With a start position of 0, rfind can match only at the very beginning, so this demands that
    // the message opens with the program's name. The rows may then quote just the part that
    // matters.
    EXPECT_EQ(line.err.rfind(std::string("vantorisk-replay: "), 0), 0u) << line.err;
  }
  ExpectStream("stderr", line.err, c.err);
  if (line.run) {
    std::string order;
    // Writes the script back as one line to compare its order with the row's. The first part gets
    // no space before it, and an empty script gives "".
    for (const RunnerOptions::Part& part : line.options.script)
      order += (order.empty() ? "" : " ") + (part.file ? "<" + part.text + ">" : part.text);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(line.options.dataFolder, c.dataFolder);
  }
}

INSTANTIATE_TEST_SUITE_P(Shell, RunnerLineTest, testing::ValuesIn(kRunnerCases),
                         [](const testing::TestParamInfo<RunnerCase>& info) { return std::string(info.param.name); });

// The runner's counterpart of HelpListsEveryFlag, with a hand-kept list as well.
TEST(CommandLine, RunnerHelpListsEveryFlag) {
  std::string help = RunnerHelpText();
  for (const char* flag : {"--help", "--version", "--data-dir DIR", "--screenshot FILE.png", "--frames DIR",
                           "--transcript", "--keys-file FILE", "--record FILE"})
    EXPECT_NE(help.find(flag), std::string::npos) << flag << " is missing from the help:\n" << help;
}

}  // namespace
