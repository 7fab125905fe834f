// Runs the whole program headless from a key script, as vantorisk-replay does, and keeps what it showed.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/shell.h"

struct Replay {
  RunOutcome outcome;
  std::vector<std::string> transcript;  // "text ROW,COL: TEXT", one per write
  std::vector<double> times;            // the virtual clock at each write, in seconds
  int mode = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> screen;  // colour numbers at the end of the run
  int bells = 0;
  int frames = 0;

  // Every presented frame, when the run was asked to keep them (RunReplayKeepingFrames).
  struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // colour numbers
  };
  std::vector<Frame> shown;

  std::uint8_t Pixel(int x, int y) const { return screen[y * width + x]; }
  bool Shows(const std::string& line) const;  // the transcript holds this exact line
};

// A fresh device layer, the script parsed as the runner parses it, scores.dat in `dataFolder` (by default
// a temporary folder of the run's own, removed again).
Replay RunReplay(const std::string& script, const std::string& dataFolder = "");

// The same, keeping every frame the program presented in `shown`.
Replay RunReplayKeepingFrames(const std::string& script, const std::string& dataFolder = "");

// The same fresh device layer and script, then `body` alone in mode 12 instead of the whole program;
// a failure, a break or the script's end is caught as RunProgram would (without its ending's texts).
// An empty `dataFolder` is a temporary one of the run's own.
Replay RunWithKeys(const std::string& script, const std::string& dataFolder, const std::function<void()>& body);

// The script with each KEY*N token written out as N presses of KEY.
std::string ExpandRepeats(const std::string& script);

// A new empty folder under the system's temporary folder; it is removed with everything in it when the
// test that made it ends.
std::string MakeTempFolder();

// A temporary folder removed with everything in it when this goes out of scope.
struct TempFolder {
  std::string path = MakeTempFolder();
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
};
