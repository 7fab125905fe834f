// A full turn's redraw (the game's DrawField, the walker and the scores) against a clear of the 640 x 480 buffer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "device/input.h"
#include "device/screen.h"
#include "game/board.h"

namespace {

// The baseline zeroes one byte per pixel, 640 * 480 = 307,200 bytes an iteration, in a buffer
// allocated before timing starts.
void BM_MemsetScreen(benchmark::State& state) {
  std::vector<unsigned char> buffer(640 * 480);
  for (auto _ : state) {
    std::memset(buffer.data(), 0, buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    // Makes the compiler assume the zeroed bytes are read, so it cannot drop the memset.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetScreen);

void BM_TurnRedraw(benchmark::State& state) {
  ResetScreen();
  SetScreenMode(12);
  ImageStore walker;
  FillBox(0, 0, 30, 30, 15);
  CaptureImage(0, 0, 30, 30, walker);
  for (auto _ : state) {
    DrawField();  // the game's own
    PutImageXor(420, 60, walker);
    LocateText(14, 65);
    PrintText("SCORE");
    PrintNumberLine(100);
    LocateText(19, 65);
    PrintText("LIVES");
    PrintNumberLine(10);
    benchmark::DoNotOptimize(ScreenPixels());
  }
}
BENCHMARK(BM_TurnRedraw);

}  // namespace

BENCHMARK_MAIN();
