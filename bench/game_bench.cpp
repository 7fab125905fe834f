// Speed of one game turn as the game plays it, and of a scripted game of 10,000 turns on the headless engine.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/headless/headless.h"
#include "device/input.h"
#include "device/keys/key_script.h"
#include "device/screen.h"
#include "game/board.h"
#include "scores/scores.h"
#include "shell/shell.h"

namespace {

// Steps 1 to 9 of a turn on the first board, the player on the start cell (nothing there to meet).
void BM_GameTurn(benchmark::State& state) {
  ResetScreen();
  ResetInput();
  HeadlessSetFramesFolder("");
  SetScreenMode(12);
  auto game = std::make_unique<GameState>();
  BuildGameImages(*game);
  game->score = 0;
  game->lives = 10;
  ClearScreen();
  DealBoard(*game);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PlayTurn(*game));
    benchmark::DoNotOptimize(ScreenPixels());
  }
}
BENCHMARK(BM_GameTurn);

// The whole program from its start through `tokens`, once an iteration, against a data folder of its own.
void RunScript(benchmark::State& state, const std::vector<std::string>& tokens) {
  KeyScript script;
  std::string error;
  if (!ParseKeyScript(tokens, script, error)) state.SkipWithError(error.c_str());
  char folder[] = "/tmp/vantorisk-bench-XXXXXX";
  if (!mkdtemp(folder)) state.SkipWithError("mkdtemp failed");
  SetDataFolder(folder);
  for (auto _ : state) {
    state.PauseTiming();
    ResetScreen();
    ResetInput();
    HeadlessSetFramesFolder("");
    HeadlessLoad(script);
    state.ResumeTiming();
    benchmark::DoNotOptimize(RunProgram());
  }
  std::filesystem::remove_all(folder);
}

// Title, menu, then 10,000 typed-ahead arrows against the start cell's edges, each one a full turn,
// until the script runs out.
void BM_ScriptedGame10000Turns(benchmark::State& state) {
  std::vector<std::string> tokens = {"x", "1", "gap:0"};
  for (int i = 0; i < 10000; ++i) tokens.push_back(i % 2 ? "Right" : "Up");
  RunScript(state, tokens);
  state.counters["turns/s"] = benchmark::Counter(10001.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptedGame10000Turns)->Unit(benchmark::kMillisecond);

// An hour of virtual time on the title, the one screen that draws through a wait (the walker, every
// tick), against an hour at the menu, which waits without drawing: what a long wait costs the runner.
void BM_HourAtTheTitle(benchmark::State& state) { RunScript(state, {"wait:3600", "x", "4"}); }
void BM_HourAtTheMenu(benchmark::State& state) { RunScript(state, {"x", "wait:3600", "4"}); }
BENCHMARK(BM_HourAtTheTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HourAtTheMenu)->Unit(benchmark::kMillisecond);

}  // namespace
