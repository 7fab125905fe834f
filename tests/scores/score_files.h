// Small helpers for the score tests: score files as byte strings, and screen cells as rendered text.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/replay.h"

inline std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The writes that follow the list's heading.
inline std::vector<std::string> ListedLines(const Replay& r) {
  std::vector<std::string> lines;
  bool seen = false;
  for (const std::string& line : r.transcript) {
    if (seen) lines.push_back(line);
    if (line == "text 1,35: HIGHSCORES") seen = true;
  }
  return lines;
}

// The pixels of `count` text cells from (row, column) of a mode 12 screen.
std::vector<std::uint8_t> CellPixels(const Replay& r, int row, int column, int count);

// What those cells hold when `text` is written there.
std::vector<std::uint8_t> RenderedCells(int row, int column, const std::string& text);

// The score-file operations a failure case runs; Save saves a score of 300.
enum class Action { Ensure, Show, Clear, Save };
void Act(Action action);

// Escaped for a readable failure message.
std::string Hex(const std::string& bytes);
