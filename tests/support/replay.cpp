// The test engine behind every end-to-end case: the runner's script engine, run in process.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/replay.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "device/failure.h"
#include "device/headless/headless.h"
#include "device/input.h"
#include "device/keys/key_script.h"
#include "device/platform.h"
#include "device/screen.h"
#include "scores/scores.h"
#include "tests/support/png_read.h"

namespace {

// Capture receives only a position and a text, so it finds the replay to fill through this
// pointer. Begin sets it and Finish clears it, which leaves room for one run at a time.
Replay* capture = nullptr;

void Capture(int row, int column, std::string_view text) {
  if (!capture) return;
  capture->transcript.push_back("text " + std::to_string(row) + "," + std::to_string(column) + ": " +
                                std::string(text));
  // Pushed in step with the transcript, so an index into one is the same write in the other; the
  // wait tests subtract times found this way.
  capture->times.push_back(PlatformNow());
}

}  // namespace

bool Replay::Shows(const std::string& line) const {
  return std::find(transcript.begin(), transcript.end(), line) != transcript.end();
}

namespace {

// A fresh device layer with the script loaded and the transcript captured into `replay`.
void Begin(Replay& replay, const std::string& script, const std::string& dataFolder) {
  KeyScript keys;
  std::string error;
  // A script that does not parse marks the test failed without stopping it: the run still goes
  // ahead with whatever `keys` holds.
  if (!ParseKeyScript({script}, keys, error)) ADD_FAILURE() << error;
  ResetScreen();
  ResetInput();
  HeadlessSetFramesFolder("");
  HeadlessLoad(std::move(keys));
  SetDataFolder(dataFolder);
  capture = &replay;
  // Hooked up last, so the transcript starts after the resets and with `capture` already set.
  SetTextWriteHook(Capture);
}

// Keeps what the run left on the screen and asked of the platform.
void Finish(Replay& replay) {
  SetTextWriteHook(nullptr);
  capture = nullptr;
  replay.mode = ScreenMode();
  replay.width = ScreenWidth();
  replay.height = ScreenHeight();
  // Copied out because the next Begin resets the screen; the size must be read first, as it gives
  // the end of the copy.
  replay.screen.assign(ScreenPixels(), ScreenPixels() + replay.width * replay.height);
  replay.bells = HeadlessBellCount();
  replay.frames = HeadlessFrameCount();
}

}  // namespace

Replay RunReplay(const std::string& script, const std::string& dataFolder) {
  Replay replay;
  // Made even when the caller names a folder, and removed on return, once the run and Finish are
  // over.
  TempFolder own;
  Begin(replay, script, dataFolder.empty() ? own.path : dataFolder);
  replay.outcome = RunProgram();
  Finish(replay);
  return replay;
}

Replay RunReplayKeepingFrames(const std::string& script, const std::string& dataFolder) {
  Replay replay;
  TempFolder own, frames;
  Begin(replay, script, dataFolder.empty() ? own.path : dataFolder);
  // Has to follow Begin, which sets the frames folder itself and would undo this.
  HeadlessSetFramesFolder(frames.path);
  replay.outcome = RunProgram();
  HeadlessSetFramesFolder("");
  Finish(replay);
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(frames.path)) paths.push_back(entry.path().string());
  // A directory is listed in no particular order, so the order of `shown` comes from sorting the
  // file names.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    Png png = ReadPng(path);
    Replay::Frame frame{png.width, png.height, {}};
    // The file's indexes refer to its own palette, so each goes through its colour to a colour
    // number; `at` throws on an index beyond that palette.
    for (std::uint8_t index : png.indexes) frame.pixels.push_back(ColourNumber(png.palette.at(index)));
    replay.shown.push_back(std::move(frame));
  }
  return replay;
}

Replay RunWithKeys(const std::string& script, const std::string& dataFolder, const std::function<void()>& body) {
  Replay replay;
  TempFolder own;
  Begin(replay, script, dataFolder.empty() ? own.path : dataFolder);
  SetScreenMode(12);
  try {
    body();
  } catch (const RunFailure& failure) {
    // Each ending caught here still reaches Finish, so the screen and transcript up to that point
    // are kept.
    replay.outcome = {RunOutcome::Failure, failure.message, failure.message};
  } catch (const RunBreak&) {
    replay.outcome = {RunOutcome::Break, "", "*Break*"};
  } catch (const RunEnded&) {
    replay.outcome = {RunOutcome::Ended, "", ""};
  }
  Finish(replay);
  return replay;
}

std::string ExpandRepeats(const std::string& script) {
  std::istringstream words(script);
  std::string out, token;
  while (words >> token) {
    std::size_t star = token.find('*');
    int times = 1;
    // Only digits after the first star count as a repeat: "Left*3 x" becomes "Left Left Left x",
    // while "*3", "Left*" and "a*b*2" pass through unchanged. A count of 0 drops the token.
    if (star != std::string::npos && star > 0 && star + 1 < token.size() &&
        token.find_first_not_of("0123456789", star + 1) == std::string::npos) {
      times = std::stoi(token.substr(star + 1));
      token.resize(star);
    }
    for (int i = 0; i < times; ++i) out += (out.empty() ? "" : " ") + token;
  }
  return out;
}

namespace {

// Folders MakeTempFolder made during the running test, removed when it ends.
std::vector<std::string> madeFolders;

void RemoveFolder(const std::string& path) {
  // With an error code remove_all reports failure instead of throwing, which matters in the
  // destructor below.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

struct RemoveMadeFolders : testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    for (const std::string& path : madeFolders) RemoveFolder(path);
    madeFolders.clear();
  }
};

// Registered before main runs, so every test of the executable cleans up after itself.
const bool registered = [] {
  // The listener list takes ownership of the object, so nothing here deletes it.
  testing::UnitTest::GetInstance()->listeners().Append(new RemoveMadeFolders);
  return true;
}();

}  // namespace

std::string MakeTempFolder() {
  std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/vantorisk-XXXXXX");
  // mkdtemp writes the chosen name over the X's in place, so `pattern` is the real path
  // afterwards.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  madeFolders.push_back(pattern);
  return pattern;
}

TempFolder::~TempFolder() {
  RemoveFolder(path);
  // Taken off the list so that the listener does not remove the same path again when the test
  // ends.
  std::erase(madeFolders, path);
}
