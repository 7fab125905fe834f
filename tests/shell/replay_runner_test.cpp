// The vantorisk-replay process: its flags, its output and the images it writes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png_read.h"
#include "tests/support/replay.h"

namespace {

// What one run of the process left behind. The status stays -1 when there was no normal exit,
// which no expected status equals.
struct RunnerResult {
  int status = -1;
  std::string out, err;
};

// Binary mode keeps CR and LF as they were written. A file that cannot be opened reads as "", so
// an empty result does not prove that the file exists.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the built runner in `folder` with these arguments (already quoted for the shell).
RunnerResult RunRunner(const std::string& folder, const std::string& arguments) {
  // The `cd` lets the tests name their files by short relative paths, and && keeps the runner from
  // starting elsewhere if it fails. Standard input is /dev/null, so no run can wait for a
  // terminal. The redirections come after the arguments and so win over any that the arguments
  // hold.
  std::string command = "cd '" + folder + "' && '" VANTORISK_REPLAY "' " + arguments + " >out.txt 2>err.txt </dev/null";
  RunnerResult run;
  int raw = std::system(command.c_str());
  // std::system returns a wait status and not the exit code itself, so it has to be unpacked
  // before it can be compared with 0, 1 or 2.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadAll(folder + "/out.txt");
  run.err = ReadAll(folder + "/err.txt");
  return run;
}

// The position in the table is the colour number. ColourAt returns it and the screenshot test
// compares the file's palette with it row by row, so the order matters. The rows all differ, so a
// colour matches one number at most.
const std::uint8_t kColours[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The colour number a pixel shows, through the file's own palette.
int ColourAt(const Png& png, int x, int y) {
  // Goes from the pixel's palette index to its colour and then to the table, so the answer depends
  // on the colour shown and not on the order of the file's palette.
  png_color c = png.palette[png.At(x, y)];
  for (int i = 0; i < 16; ++i)
    if (c.red == kColours[i][0] && c.green == kColours[i][1] && c.blue == kColours[i][2]) return i;
  // No table row has this colour; -1 fails a comparison with any real colour number.
  return -1;
}

// GoogleTest makes a new fixture for each test, so each starts in an empty folder of its own and
// no score file or image passes from one test to the next. TearDown also runs after a failed
// ASSERT.
class Runner : public ::testing::Test {
 protected:
  std::string folder = MakeTempFolder();
  void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(Runner, RefusesWhatItDoesNotKnowAndRunsNothing) {
  // The first text is pasted into a shell line: the inner quotes in 'x F13' make one argument of
  // two keys. The second is what the message must name.
  const std::pair<const char*, const char*> cases[] = {
      {"x Bogus 4", "Bogus"},     {"--bogus x 4", "--bogus"},       {"'x F13'", "F13"},
      {"wait:soon", "wait:soon"}, {"--screenshot", "--screenshot"}, {"--keys-file missing.txt", "missing.txt"},
  };
  for (auto [arguments, named] : cases) {
    SCOPED_TRACE(arguments);
    RunnerResult run = RunRunner(folder, arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
    // Even a script whose first key is good, such as "x Bogus 4", must print nothing: a run that
    // had started would have written its ending line.
    EXPECT_EQ(run.out, "");
  }
}

// --key-names lists the key table the test drivers type from: one line a key, its token name, X11
// keysym and browser code, each name a token that reads back.
TEST_F(Runner, KeyNamesListTheTable) {
  RunnerResult run = RunRunner(folder, "--key-names");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  for (const char* line : {"Esc\tEscape\tEscape\n", "KPEnter\tKP_Enter\tNumpadEnter\n", "PgUp\tPrior\tPageUp\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " is missing:\n" << run.out;
  // Feeds the names back in: the text before the first tab of each line gets a modifier, so "Esc",
  // tab, "Escape" becomes the token "Alt+Esc". An unknown token would end the second run with
  // status 2.
  std::istringstream lines(run.out);
  std::ofstream keys(folder + "/names.keys");
  std::string line;
  while (std::getline(lines, line)) keys << "Alt+" << line.substr(0, line.find('\t')) << "\n";
  // The runner is another process and sees only what has reached the file. Without the close,
  // names still in the stream's buffer would go untested.
  keys.close();
  RunnerResult names = RunRunner(folder, "--data-dir . --keys-file names.keys");
  EXPECT_EQ(names.status, 0) << names.err;
}

// Each bad argument is named in one whole message, with status 2, before anything runs.
TEST_F(Runner, BadArgumentsGetTheirWholeMessageAndStatusTwo) {
  // The length is given because a plain literal would end at the NUL. The 7 bytes are x, space, a,
  // NUL, b, space and 4.
  std::ofstream(folder + "/nul.keys", std::ios::binary) << std::string("x a\0b 4", 7);
  std::ofstream(folder + "/lf.keys", std::ios::binary) << "x \x01\r 4";
  std::ofstream(folder + "/overlong-a.keys", std::ios::binary) << "x \xC1\xA1";
  std::ofstream(folder + "/overlong-e.keys", std::ios::binary) << "x \xE0\x83\xA9";
  std::ofstream(folder + "/surrogate.keys", std::ios::binary) << "x \xED\xA0\x80";
  // Nothing ever writes to this FIFO, so a runner that simply opened it for reading would hang
  // instead of refusing it.
  ASSERT_EQ(mkfifo((folder + "/fifo.keys").c_str(), 0600), 0);
  std::ofstream(folder + "/huge.keys").close();
  // 64 << 20 is 67108864, the limit named in the message, so one byte more is the smallest file to
  // be refused. resize_file needs an existing file, hence the empty one made first.
  std::filesystem::resize_file(folder + "/huge.keys", (64 << 20) + 1);
  // A doubled backslash in an expected message is a single one in the output. The printf commands
  // make the raw bytes in the shell. In the last case 100000 escape bytes shrink to ten at each
  // end: each shows as four characters, which makes 40 on either side of the dots.
  const std::pair<const char*, const char*> cases[] = {
      {"wait:1e308", "time in token 'wait:1e308' is over the limit of 3600 seconds"},
      {"x gap:1e308 4", "time in token 'gap:1e308' is over the limit of 3600 seconds"},
      {"wait:3600.001", "time in token 'wait:3600.001' is over the limit of 3600 seconds"},
      {"--keys-file /dev/zero", "cannot read the keys file '/dev/zero': it is not a regular file"},
      {"--keys-file .", "cannot read the keys file '.': Is a directory"},
      {"--keys-file fifo.keys", "cannot read the keys file 'fifo.keys': it is not a regular file"},
      {"--keys-file huge.keys", "the keys file 'huge.keys' is longer than 67108864 bytes"},
      {"--keys-file missing.keys", "cannot read the keys file 'missing.keys': No such file or directory"},
      // A backslash is no control byte: a path shows as it was typed.
      {"--keys-file 'C:\\nope\\x.keys'", "cannot read the keys file 'C:\\nope\\x.keys': No such file or directory"},
      {"--keys-file nul.keys", "the keys file 'nul.keys': line 1, column 3: unknown key token 'a\\x00b'"},
      {"--keys-file lf.keys", "the keys file 'lf.keys': line 1, column 3: unknown key token '\\x01'"},
      {"--data-dir ''", "--data-dir needs a folder"},
      {"--frames ''", "--frames needs a folder"},
      {"--keys-file ''", "--keys-file needs a file name"},
      {"--screenshot /nonexistent/x.png x",
       "cannot write the screenshot '/nonexistent/x.png': its folder does not exist"},
      // Overlong forms of "a" and of "é", and a surrogate, are no characters.
      {"--keys-file overlong-a.keys",
       "the keys file 'overlong-a.keys': line 1, column 3: unknown key token '\\xC1\\xA1'"},
      {"--keys-file overlong-e.keys",
       "the keys file 'overlong-e.keys': line 1, column 3: unknown key token '\\xE0\\x83\\xA9'"},
      {"--keys-file surrogate.keys",
       "the keys file 'surrogate.keys': line 1, column 3: unknown key token '\\xED\\xA0\\x80'"},
      {"'a\\b'", "unknown key token 'a\\b'"},
      // A user's bytes other than printable ASCII as \xHH wherever a message echoes them, long ones cut.
      {"\"$(printf -- '--\\033[31m\\377\\nx')\"", "unknown flag '--\\x1B[31m\\xFF\\x0Ax'"},
      {"--keys-file \"$(printf 'no\\033such\\377')\"",
       "cannot read the keys file 'no\\x1Bsuch\\xFF': No such file or directory"},
      {"--screenshot \"$(printf 'no\\033/x.png')\" x",
       "cannot write the screenshot 'no\\x1B/x.png': its folder does not exist"},
      {"--record \"$(printf 'no\\r/x.keys')\" x",
       "cannot write the recording 'no\\x0D/x.keys': its folder does not exist"},
      {"\"$(head -c 100000 /dev/zero | tr '\\0' '\\033')\"",
       "unknown key token "
       "'\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B...\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B'"},
  };
  for (auto [arguments, message] : cases) {
    SCOPED_TRACE(arguments);
    RunnerResult run = RunRunner(folder, std::string("--data-dir . ") + arguments);
    EXPECT_EQ(run.status, 2);
    // Only the first line is compared, so text after the message does not matter. Without a line
    // end, find gives npos and substr takes everything.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("vantorisk-replay: ") + message);
    EXPECT_EQ(run.out, "");
  }
  // An empty folder name joined with "/scores.dat" would point at the root, which is where a run
  // that accepted --data-dir '' could leave a file.
  EXPECT_FALSE(std::filesystem::exists("/scores.dat")) << "no score file at the root";
}

// A recording longer than a mebibyte, as a long session writes it, reads back whole; one whose last
// line was cut short is read up to the line before, with a note.
TEST_F(Runner, LongAndCutRecordingsReadBack) {
  // All three files start with the same header, so they differ only in their presses.
  const std::string header =
      "# VANTORISK II session: one press a line, at:STEP+SECONDS KEY, the press coming at the program's\n"
      "# input step STEP, SECONDS after that step began. Replay: vantorisk-replay --keys-file FILE\n";
  std::string presses;
  // Shift presses must leave no trace in the transcript, so the long file has to give the same
  // output as the short one.
  for (int i = 0; i < 60000; ++i) presses += "at:1+0.000 Shift\n";
  std::ofstream(folder + "/long.keys", std::ios::binary) << header << presses << "at:1+0.000 x\nat:3+0.100 4\n";
  // The last line stops inside its key and has no line end. Once it is dropped, the rest equals
  // uncut.keys, which is why the two outputs can be compared.
  std::ofstream(folder + "/cut.keys", std::ios::binary) << header << "at:1+0.000 x\nat:3+0.100 4\nat:5+0.1 L";
  std::ofstream(folder + "/uncut.keys", std::ios::binary) << header << "at:1+0.000 x\nat:3+0.100 4\n";
  RunnerResult expected = RunRunner(folder, "--data-dir . --transcript --keys-file uncut.keys");
  // The other two runs are measured against this one, so a failure here ends the test. Its empty
  // stderr shows that a whole recording gets no note.
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_EQ(expected.err, "");
  RunnerResult longer = RunRunner(folder, "--data-dir . --transcript --keys-file long.keys");
  EXPECT_EQ(longer.status, 0) << longer.err;
  EXPECT_EQ(longer.out, expected.out);
  RunnerResult cut = RunRunner(folder, "--data-dir . --transcript --keys-file cut.keys");
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_EQ(cut.out, expected.out);
  EXPECT_EQ(cut.err,
            "vantorisk-replay: the keys file 'cut.keys' ends in a line cut short; it is read up to the line before\n");
}

// A screenshot, a frame or the transcript that cannot be written makes the run fail, after it ran.
TEST_F(Runner, OutputThatCannotBeWrittenIsNeverASuccess) {
  // A folder stands where the image should go. Unlike a file without write permission, this stops
  // the write even when the tests run as root.
  std::filesystem::create_directories(folder + "/taken.png");
  // Blocks the second frame only, so the message has to count one failure among the frames
  // written.
  std::filesystem::create_directories(folder + "/shots/00001.png");
  const std::pair<const char*, const char*> cases[] = {
      {"--screenshot taken.png x 4", "vantorisk-replay: taken.png: Is a directory\n"},
      {"--frames shots x 4", "vantorisk-replay: 1 of "},
      {"--transcript x 4 >/dev/full", "vantorisk-replay: cannot write the output: No space left on device\n"},
  };
  for (auto [arguments, message] : cases) {
    SCOPED_TRACE(arguments);
    // RunRunner does not fit here: its own >out.txt would come after the case's >/dev/full and
    // replace it. Writes to /dev/full fail as on a full disk.
    std::string command = "cd '" + folder + "' && '" VANTORISK_REPLAY "' " + arguments + " 2>err.txt </dev/null";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    // Status 1 is for a run whose output failed; 2 is kept for arguments refused before the run.
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    std::string err = ReadAll(folder + "/err.txt");
    EXPECT_NE(err.find(message), std::string::npos) << err;
  }
}

// A listed item that holds CR and LF stays on one transcript line, its control bytes escaped.
TEST_F(Runner, TranscriptLinesEscapeControlBytesAndBackslashes) {
  // The item is quoted so that its CR and LF belong to it instead of ending it. The transcript
  // doubles the backslash, so a real one cannot be taken for the start of an escape; the error
  // messages tested above leave it single.
  std::ofstream(folder + "/scores.dat", std::ios::binary) << "\"a\r\nb\\c\x7F\" 5 \r\n";
  RunnerResult run = RunRunner(folder, "--data-dir . --transcript x 2");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("text 1,35: HIGHSCORES\n"
                         "text 2,1: a\\x0D\\x0Ab\\\\c\\x7F\n"
                         "text 3,1: 5\n"),
            std::string::npos)
      << run.out;
}

// The key x leaves the title and 4 is QUIT in the menu. The whole output is compared, so a text
// added, lost or moved on these screens shows here. The doubled backslashes in the line at 23,1
// are the transcript's escape for single ones.
TEST_F(Runner, TranscriptOfAWholeRun) {
  RunnerResult run = RunRunner(folder, "--transcript x 4");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "text 15,15: VANTORISK II\n"
            "text 21,1:               Version 1.0 \n"
            "text 22,1:    A game made by the Vantorisk team\n"
            "text 23,1:               08\\\\04\\\\2002\n"
            "text 12,37: MENU\n"
            "text 14,35: 1 START\n"
            "text 15,35: 2 SCORES\n"
            "text 16,35: 3 CLEAR SCORES\n"
            "text 17,35: 4 QUIT\n"
            "text 1,1: Thank you for playing my game!!!\n"
            "text 2,1:  A game by the Vantorisk II team\n"
            "ended: farewell\n");
}

// A script that runs out while the game waits is a normal end with status 0. Ctrl+Break ends the
// run before a later x counts, and a key that the menu does not offer, as in "x a 4", changes
// nothing.
TEST_F(Runner, EndingLines) {
  const std::pair<const char*, const char*> cases[] = {
      {"x", "ended: waiting for a key\n"}, {"", "ended: waiting for a key\n"}, {"Ctrl+Break", "ended: break\n"},
      {"Ctrl+Break x", "ended: break\n"},  {"'x a' 4", "ended: farewell\n"},
  };
  for (auto [arguments, out] : cases) {
    SCOPED_TRACE(arguments);
    RunnerResult run = RunRunner(folder, arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, out);
  }
}

// The picture is of the screen on which the script ran out: the menu after x, the title with no
// key at all. The two have different sizes, so an image scaled to one fixed size would fail.
TEST_F(Runner, ScreenshotsAtTheScreensOwnSizeInThePaletteColours) {
  RunnerResult menu = RunRunner(folder, "--screenshot menu.png x");
  ASSERT_EQ(menu.status, 0) << menu.err;
  Png png = ReadPng(folder + "/menu.png");
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  // Stops the test before the loop below could read past a shorter palette.
  ASSERT_EQ(png.palette.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(png.palette[i].red, kColours[i][0]);
    EXPECT_EQ(png.palette[i].green, kColours[i][1]);
    EXPECT_EQ(png.palette[i].blue, kColours[i][2]);
  }
  // A star of the menu's background. The exact spot holds only while the star field comes out the
  // same in every run.
  EXPECT_EQ(ColourAt(png, 19, 466), 13);
  EXPECT_EQ(ColourAt(png, 525, 359), 8);

  RunnerResult title = RunRunner(folder, "--screenshot title.png");
  ASSERT_EQ(title.status, 0) << title.err;
  png = ReadPng(folder + "/title.png");
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 200);
  EXPECT_EQ(ColourAt(png, 226, 107), 9);
  EXPECT_EQ(ColourAt(png, 0, 0), 0);
}

TEST_F(Runner, FramesAndKeysFile) {
  // Line ends and leading spaces only separate tokens, so this file is the script "wait:0.2 x 4"
  // used for the run in process below.
  std::ofstream(folder + "/keys.txt") << "wait:0.2\nx\n  4\n";
  RunnerResult run = RunRunner(folder, "--frames shots --keys-file keys.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ended: farewell\n");
  // The same script in process presents the same number of frames.
  Replay r = RunReplay("wait:0.2 x 4");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/shots")) {
    (void)entry;
    ++files;
  }
  // The folder was not there before the run, so each entry counted is a frame of this run.
  EXPECT_EQ(files, r.frames);
  // Keeps files - 2 a valid number and the first frame, the menu and the farewell three different
  // images.
  ASSERT_GT(files, 2);
  Png first = ReadPng(folder + "/shots/00000.png");
  EXPECT_EQ(first.width, 320);
  // Frames are numbered from 0 with five digits: number 1 is 00001.png and the last is files - 1.
  auto frame = [&](int number) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.png", number);
    return ReadPng(folder + "/shots/" + name);
  };
  // The menu, then the farewell as the last frame shown: black where the menu had its first star.
  Png menu = frame(files - 2), last = frame(files - 1);
  EXPECT_EQ(menu.width, 640);
  EXPECT_EQ(ColourAt(menu, 19, 466), 13);
  EXPECT_EQ(last.width, 640);
  // The menu and the farewell are both 640 wide, so only a pixel tells them apart: 13 in the menu,
  // 0 here.
  EXPECT_EQ(ColourAt(last, 19, 466), 0) << "the farewell was not the last frame shown";
}

}  // namespace
