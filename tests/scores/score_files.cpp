// Screen cells, byte dumps and the score-file operations for the score tests.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/scores/score_files.h"

#include <cstdio>

#include "device/screen.h"
#include "scores/scores.h"

// Gives the score tests comparable forms of what they check: screen cells as pixels and file bytes
// as hex text, plus one entry point for the score operations. RenderedCells draws on the shared
// screen, resetting it before and after, and reads the result back through CellPixels, so expected
// and actual cells are cut out alike.
std::vector<std::uint8_t> CellPixels(const Replay& r, int row, int column, int count) {
  std::vector<std::uint8_t> pixels;
  for (int y = (row - 1) * 16; y < row * 16; ++y)
    for (int x = (column - 1) * 8; x < (column - 1 + count) * 8; ++x) pixels.push_back(r.Pixel(x, y));
  return pixels;
}

std::vector<std::uint8_t> RenderedCells(int row, int column, const std::string& text) {
  ResetScreen();
  SetScreenMode(12);
  LocateText(row, column);
  PrintText(text);
  Replay shown;
  shown.width = ScreenWidth();
  shown.screen.assign(ScreenPixels(), ScreenPixels() + ScreenWidth() * ScreenHeight());
  std::vector<std::uint8_t> pixels = CellPixels(shown, row, column, static_cast<int>(text.size()));
  ResetScreen();
  return pixels;
}

std::string Hex(const std::string& bytes) {
  std::string text;
  char part[4];
  for (unsigned char c : bytes) {
    std::snprintf(part, sizeof part, "%02X ", c);
    text += part;
  }
  return text;
}

void Act(Action action) {
  switch (action) {
    case Action::Ensure: EnsureScoreFile(); break;
    case Action::Show: ShowScores(); break;
    case Action::Clear: ClearScores(); break;
    case Action::Save: {
      std::int16_t score = 300;
      SaveScore(score);
      break;
    }
  }
}
