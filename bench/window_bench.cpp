// Cost of turning a frame into window pixels at its own size and scaled, beside memsets in the same run.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "bench/scaler_f9cbe9a.h"
#include "device/backend_kit/frame_convert.h"
#include "device/input.h"
#include "device/random.h"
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

// A frame scaled straight to the picture: the title's 320 x 200 (mode 7) or the menu's 640 x 480
// (mode 12), at 1280 x 960 (the window's default), 1440 x 1080 and 2880 x 2160 (a full-HD and a 4K
// screen filled at 4:3), beside a memset of the same output.
void BM_ScaleFrame(benchmark::State& state) {
  int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  int outWidth = static_cast<int>(state.range(2)), outHeight = static_cast<int>(state.range(3));
  std::vector<std::uint8_t> frame = MenuFrame(width, height);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(outWidth) * outHeight);
  for (auto _ : state) {
    ScaleFrame(frame.data(), width, height, outWidth, outHeight, out.data(), outWidth);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
// clang-format off
BENCHMARK(BM_ScaleFrame)->ArgNames({"w", "h", "outW", "outH"})
    ->Args({320, 200, 1280, 960})->Args({320, 200, 1440, 1080})->Args({320, 200, 2880, 2160})
    ->Args({640, 480, 1280, 960})->Args({640, 480, 1440, 1080})->Args({640, 480, 2880, 2160})
    ->Args({320, 200, 2560, 1920})->Args({640, 480, 2560, 1920})
    ->Args({640, 480, 900, 675})->Args({640, 480, 1024, 768});
// clang-format on

// Output pictures of `pixels` each, every one at the next place in a buffer four times the last-level cache
// (128 MiB at least), 64-byte aligned: no write finds its line in a cache.
struct ColdOutput {
  std::size_t pixels;
  std::size_t room = std::max<std::size_t>(128u << 20, 2 * pixels * sizeof(std::uint32_t)) / sizeof(std::uint32_t);
  std::vector<std::uint32_t> buffer = std::vector<std::uint32_t>(room + 16, 1);  // every page touched before the timing
  std::size_t at = 0;

  explicit ColdOutput(std::size_t size) : pixels(size) {}
  std::uint32_t* Next() {
    if (at + pixels > room) at = 0;
    std::uint32_t* out = buffer.data() + at;
    at += pixels;
    return out + (0 - reinterpret_cast<std::uintptr_t>(out)) % 64 / 4;
  }
};

// As BM_ScaleFrame, each frame written to the next place in a buffer four times the last-level
// cache, as BM_StreamOutput writes: no output line is in a cache when the frame is scaled.
void BM_ScaleFrameCold(benchmark::State& state) {
  int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  int outWidth = static_cast<int>(state.range(2)), outHeight = static_cast<int>(state.range(3));
  std::vector<std::uint8_t> frame = MenuFrame(width, height);
  ColdOutput cold(static_cast<std::size_t>(outWidth) * outHeight);
  for (auto _ : state) {
    std::uint32_t* out = cold.Next();
    ScaleFrame(frame.data(), width, height, outWidth, outHeight, out, outWidth);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}
// clang-format off
BENCHMARK(BM_ScaleFrameCold)->ArgNames({"w", "h", "outW", "outH"})
    ->Args({640, 480, 1440, 1080})->Args({320, 200, 2880, 2160})->Args({640, 480, 2880, 2160})
    ->Args({640, 480, 2560, 1920});
// clang-format on

// The same frames as the X11 window takes them: scaled a 2 MB band of rows at a time into one
// buffer that stays in the cache, each band sent before the next is drawn.
void BM_ScaleFrameInBands(benchmark::State& state) {
  int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  int outWidth = static_cast<int>(state.range(2)), outHeight = static_cast<int>(state.range(3));
  std::vector<std::uint8_t> frame = MenuFrame(width, height);
  int bandRows = std::max(1, (2 << 20) / (4 * outWidth));
  std::vector<std::uint32_t> band(static_cast<std::size_t>(bandRows) * outWidth);
  for (auto _ : state) {
    for (int y = 0; y < outHeight; y += bandRows) {
      ScaleOutputRows(frame.data(), width, height, outWidth, outHeight, {y, std::min(outHeight, y + bandRows)},
                      band.data(), outWidth);
      benchmark::DoNotOptimize(band.data());
      benchmark::ClobberMemory();
    }
  }
}
// clang-format off
BENCHMARK(BM_ScaleFrameInBands)->ArgNames({"w", "h", "outW", "outH"})
    ->Args({320, 200, 2880, 2160})->Args({640, 480, 2880, 2160})->Args({640, 480, 2560, 1920})
    ->Args({640, 480, 1920, 1440})->Args({320, 200, 1920, 1440});
// clang-format on

void BM_MemsetOutput(benchmark::State& state) {
  int outWidth = static_cast<int>(state.range(0)), outHeight = static_cast<int>(state.range(1));
  std::vector<std::uint32_t> out(static_cast<std::size_t>(outWidth) * outHeight);
  for (auto _ : state) {
    std::memset(out.data(), 0, out.size() * sizeof out[0]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
// The output sizes the memset and the stream are measured at.
void OutputSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"outW", "outH"});
  for (auto [w, h] : {std::pair{1280, 960}, {900, 675}, {1024, 768}, {1440, 1080}, {2880, 2160}, {2560, 1920}})
    b->Args({w, h});
}
BENCHMARK(BM_MemsetOutput)->Apply(OutputSizes);

// The physical limit for a picture that size: the output's bytes streamed to memory, each time to
// the next place in a buffer four times the last-level cache (32 MiB here; 128 MiB is above any
// this machine kind has), so no write finds its line in a cache, as a frame sent to the X server or
// the page's canvas does not.
void BM_StreamOutput(benchmark::State& state) {
  std::size_t pixels = static_cast<std::size_t>(state.range(0)) * state.range(1);
  ColdOutput cold(pixels);
  for (auto _ : state) {
    std::uint32_t* out = cold.Next();
#if defined(__SSE2__)
    const __m128i black = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (std::size_t i = 0; i + 4 <= pixels; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), black);
    _mm_sfence();
#else
    std::fill(out, out + pixels, 0xFF000000u);
#endif
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StreamOutput)->Apply(OutputSizes);

// Streams `pixels` opaque black pixels to `out`, around the caches: the least writing a picture costs.
void StreamPixels(std::uint32_t* out, std::size_t pixels) {
#if defined(__SSE2__)
  const __m128i black = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (std::size_t i = 0; i + 4 <= pixels; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), black);
  _mm_sfence();
#else
  std::fill(out, out + pixels, 0xFF000000u);
#endif
}

// The scaler against its references in one loop, turn about, so that the machine's load falls on all
// three alike: each round scales the frame with the current kernel and with f9cbe9a's (bench/
// scaler_f9cbe9a.cpp), in alternating order, and streams the output's bytes. The time is the current kernel's; vs_old
// and vs_stream are its total time over theirs. Arguments: frame and output size, and cold (1: each picture at the next
// place in a buffer four times the last-level cache) or one buffer (0).
void BM_ScaleAgainstReferences(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  int outWidth = static_cast<int>(state.range(2)), outHeight = static_cast<int>(state.range(3));
  bool cold = state.range(4) != 0;
  std::vector<std::uint8_t> frame = MenuFrame(width, height);
  std::size_t pixels = static_cast<std::size_t>(outWidth) * outHeight;
  std::unique_ptr<ColdOutput> buffers = cold ? std::make_unique<ColdOutput>(pixels) : nullptr;
  std::vector<std::uint32_t> one(cold ? 0 : pixels + 16);
  auto next = [&] {
    return cold ? buffers->Next() : one.data() + (0 - reinterpret_cast<std::uintptr_t>(one.data())) % 64 / 4;
  };
  auto scaleNow = [&](std::uint32_t* to) {
    ScaleFrame(frame.data(), width, height, outWidth, outHeight, to, outWidth);
  };
  auto scaleOld = [&](std::uint32_t* to) {
    scaler_f9cbe9a::ScaleFrame(frame.data(), width, height, outWidth, outHeight, to, outWidth);
  };
  auto timed = [&](auto&& write) {
    std::uint32_t* out = next();
    auto start = Clock::now();
    write(out);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double now = 0, old = 0, stream = 0;
  bool oldFirst = false;
  for (auto _ : state) {
    // The two kernels swap places every round: each follows the streaming write as often as the other
    // kernel, whose output it finds in the cache in one buffer.
    double taken;
    if (oldFirst) {
      old += timed(scaleOld);
      taken = timed(scaleNow);
    } else {
      taken = timed(scaleNow);
      old += timed(scaleOld);
    }
    oldFirst = !oldFirst;
    stream += timed([&](std::uint32_t* to) { StreamPixels(to, pixels); });
    now += taken;
    state.SetIterationTime(taken);
  }
  state.counters["vs_old"] = now / old;
  state.counters["vs_stream"] = now / stream;
  state.counters["old_vs_stream"] = old / stream;
}
// clang-format off
BENCHMARK(BM_ScaleAgainstReferences)->ArgNames({"w", "h", "outW", "outH", "cold"})->UseManualTime()
    ->ArgsProduct({{640}, {480}, {1440}, {1080}, {0, 1}})->ArgsProduct({{640}, {480}, {1920}, {1440}, {0, 1}})
    ->ArgsProduct({{640}, {480}, {2880}, {2160}, {0, 1}})->ArgsProduct({{320}, {200}, {1440}, {1080}, {0, 1}})
    ->ArgsProduct({{320}, {200}, {1920}, {1440}, {0, 1}})->ArgsProduct({{320}, {200}, {2880}, {2160}, {0, 1}});
// clang-format on

// One title step at 4K fullscreen: the walker's two squares (31 rows) scaled into a 2560 x 1920 picture.
void BM_ScaleTitleStep(benchmark::State& state) {
  std::vector<std::uint8_t> frame = MenuFrame(320, 200);
  std::vector<std::uint32_t> out(2560 * 1920);
  for (auto _ : state) {
    ScaleRows(frame.data(), 320, 200, 70, 100, 2560, 1920, out.data(), 2560);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScaleTitleStep);

}  // namespace
