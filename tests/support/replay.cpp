// The test engine behind every end-to-end case: the runner's script engine, run in process.
#include "tests/support/replay.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>

#include "device/failure.h"
#include "device/headless/headless.h"
#include "device/input.h"
#include "device/key_script.h"
#include "device/screen.h"
#include "scores/scores.h"

namespace {

std::vector<std::string>* capture = nullptr;

void Capture(int row, int column, std::string_view text) {
  if (capture)
    capture->push_back("text " + std::to_string(row) + "," + std::to_string(column) + ": " + std::string(text));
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
  if (!ParseKeyScript({script}, keys, error)) ADD_FAILURE() << error;
  ResetScreen();
  ResetInput();
  HeadlessSetFramesFolder("");
  HeadlessLoad(std::move(keys));
  SetDataFolder(dataFolder);
  capture = &replay.transcript;
  SetTextWriteHook(Capture);
}

// Keeps what the run left on the screen and asked of the platform.
void Finish(Replay& replay) {
  SetTextWriteHook(nullptr);
  capture = nullptr;
  replay.mode = ScreenMode();
  replay.width = ScreenWidth();
  replay.height = ScreenHeight();
  replay.screen.assign(ScreenPixels(), ScreenPixels() + replay.width * replay.height);
  replay.bells = HeadlessBellCount();
  replay.frames = HeadlessFrameCount();
}

}  // namespace

Replay RunReplay(const std::string& script, const std::string& dataFolder) {
  Replay replay;
  Begin(replay, script, dataFolder);
  replay.outcome = RunProgram();
  Finish(replay);
  return replay;
}

Replay RunWithKeys(const std::string& script, const std::string& dataFolder, const std::function<void()>& body) {
  Replay replay;
  Begin(replay, script, dataFolder);
  SetScreenMode(12);
  try {
    body();
  } catch (const RunFailure& failure) {
    replay.outcome = {RunOutcome::Failure, failure.message, failure.message};
  } catch (const RunBreak&) {
    replay.outcome = {RunOutcome::Break, "", "*Break*"};
  } catch (const RunEnded&) {
    replay.outcome = {RunOutcome::Ended, "", ""};
  }
  Finish(replay);
  return replay;
}

std::string MakeTempFolder() {
  std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/vantorisk-XXXXXX");
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  return pattern;
}
