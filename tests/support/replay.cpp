// The test engine behind every end-to-end case: the runner's script engine, run in process.
#include "tests/support/replay.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>

#include "device/failure.h"
#include "device/headless/headless.h"
#include "device/input.h"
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

Replay RunReplay(const std::string& script, const std::string& dataFolder) {
  Replay replay;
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
  replay.outcome = RunProgram();
  SetTextWriteHook(nullptr);
  capture = nullptr;
  replay.mode = ScreenMode();
  replay.width = ScreenWidth();
  replay.height = ScreenHeight();
  replay.screen.assign(ScreenPixels(), ScreenPixels() + replay.width * replay.height);
  replay.bells = HeadlessBellCount();
  replay.frames = HeadlessFrameCount();
  return replay;
}

Replay RunWithKeys(const std::string& script, const std::string& dataFolder, const std::function<void()>& body) {
  Replay replay;
  KeyScript keys;
  std::string error;
  if (!ParseKeyScript({script}, keys, error)) ADD_FAILURE() << error;
  ResetScreen();
  ResetInput();
  HeadlessSetFramesFolder("");
  HeadlessLoad(std::move(keys));
  SetDataFolder(dataFolder);
  SetScreenMode(12);
  capture = &replay.transcript;
  SetTextWriteHook(Capture);
  try {
    body();
  } catch (const RunFailure& failure) {
    replay.outcome = {RunOutcome::Failure, failure.message, failure.message};
  } catch (const RunBreak&) {
    replay.outcome = {RunOutcome::Break, "", "*Break*"};
  } catch (const RunEnded&) {
    replay.outcome = {RunOutcome::Ended, "", ""};
  }
  SetTextWriteHook(nullptr);
  capture = nullptr;
  replay.mode = ScreenMode();
  replay.width = ScreenWidth();
  replay.height = ScreenHeight();
  replay.screen.assign(ScreenPixels(), ScreenPixels() + replay.width * replay.height);
  replay.bells = HeadlessBellCount();
  replay.frames = HeadlessFrameCount();
  return replay;
}

std::string MakeTempFolder() {
  std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/vantorisk-XXXXXX");
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  return pattern;
}
