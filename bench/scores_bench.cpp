// Listing long score files through the headless engine: time per listing and the peak memory it needs.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/failure.h"
#include "device/headless/headless.h"
#include "device/input.h"
#include "device/screen.h"
#include "scores/scores.h"

namespace {

// A folder holding scores.dat with `records` records, made once per size.
std::string ScoreFolder(long records) {
  std::string folder =
      (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/vantorisk-bench-XXXXXX");
  if (!mkdtemp(folder.data())) std::abort();
  FILE* file = std::fopen((folder + "/scores.dat").c_str(), "wb");
  for (long i = 0; i < records; ++i) std::fprintf(file, "Player%ld %ld \r\n", i, i % 32768);
  std::fclose(file);
  return folder;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The list screen from its clear to the key wait, where the used-up script ends it.
void BM_ListScores(benchmark::State& state) {
  std::string folder = ScoreFolder(state.range(0));
  long before = PeakKilobytes();
  for (auto _ : state) {
    ResetScreen();
    ResetInput();
    HeadlessLoad(KeyScript{});
    SetDataFolder(folder);
    SetScreenMode(12);
    try {
      ShowScores();
    } catch (const RunEnded&) {
    }
  }
  state.counters["records"] = static_cast<double>(state.range(0));
  state.counters["peak_rss_kb_before"] = static_cast<double>(before);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakKilobytes());
  std::remove((folder + "/scores.dat").c_str());
  rmdir(folder.c_str());
}
// The smaller file first: the process's peak after it is the mark the larger one must not raise.
BENCHMARK(BM_ListScores)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
