// Cost of turning a 640 x 480 frame into window pixels, beside the plain clear in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "device/frame_convert.h"
#include "device/input.h"
#include "device/screen.h"

namespace {

// A menu-like frame: a star field on black.
std::vector<std::uint8_t> MenuFrame(int width, int height) {
  ResetInput();
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height);
  for (int i = 0; i < 1000; ++i) {
    int x = PickRandom(width), y = PickRandom(height);
    frame[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(1 + PickRandom(15));
  }
  return frame;
}

void BM_ConvertFrame(benchmark::State& state) {
  std::vector<std::uint8_t> frame = MenuFrame(640, 480);
  std::vector<std::uint32_t> out(640 * 480);
  for (auto _ : state) {
    ConvertFrame(frame.data(), 640, 480, out.data(), 640);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertFrame);

// The title's frame scaled straight to a 1280 x 960 picture, its rows 4.8 screen rows tall.
void BM_ScaleTitleFrame(benchmark::State& state) {
  std::vector<std::uint8_t> frame = MenuFrame(320, 200);
  std::vector<std::uint32_t> out(1280 * 960);
  for (auto _ : state) {
    ScaleFrame(frame.data(), 320, 200, 1280, 960, out.data(), 1280);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScaleTitleFrame);

}  // namespace
