// Measures the window back end in a real window: start-up to the first title frame, the title's
// pace, a two-second sleep, CPU per presented frame and peak memory. Run it under a display (Xvfb will do).
// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/resource.h>
#include <time.h>

#include <cstdio>

#include "device/failure.h"
#include "device/input.h"
#include "device/platform.h"
#include "device/screen.h"
#include "game/game.h"

namespace {

double Seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

double Cpu() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace

int main() {
  double start = Seconds(CLOCK_MONOTONIC);
  try {
    PlatformStart();
  } catch (const RunFailure& failure) {
    std::fprintf(stderr, "window_probe: %s\n", failure.message.c_str());
    return 1;
  }
  // The title as the shell draws it, up to its first presented frame.
  SetScreenMode(7);
  DrawStarField(501, 319, 199);
  DrawWalkerPicture();
  ImageStore walker;
  CaptureImage(0, 0, 30, 30, walker);
  PutImageXor(0, 0, walker);
  PresentIfChanged();
  std::printf("start to first title frame: %.1f ms\n", (Seconds(CLOCK_MONOTONIC) - start) * 1e3);

  // 180 walker steps, one frame each, as the title paces.
  float x = 100;
  TickDelay(32767, 0.7f);
  double paceStart = PlatformNow(), cpuStart = Cpu();
  for (int step = 0; step < 180; ++step) {
    PutImageXor(x, 70, walker);
    TickDelay(32767, 0.7f);
    PutImageXor(x, 70, walker);
    x += 1;
  }
  double paced = PlatformNow() - paceStart, titleCpu = Cpu() - cpuStart;
  std::printf("title: 180 steps in %.4f s (6.7970 s exact), %.2f ms CPU per frame (mode 7)\n", paced,
              titleCpu / 180 * 1e3);

  double sleepStart = PlatformNow();
  SleepSeconds(2);
  std::printf("SleepSeconds(2): %.4f s (36 ticks, 1.9775 s exact)\n", PlatformNow() - sleepStart);

  // Menu-like frames of mode 12 presented back to back.
  ClearScreen();
  SetScreenMode(12);
  PresentIfChanged();
  const int frames = 120;
  cpuStart = Cpu();
  for (int i = 0; i < frames; ++i) {
    DrawStarField(1000, 639, 479);
    PresentIfChanged();
  }
  std::printf("menu frames: %.2f ms CPU per frame (mode 12)\n", (Cpu() - cpuStart) / frames * 1e3);
  PlatformStop();
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
