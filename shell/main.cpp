// The game's entry: the command line, then the run; exit status 0 however the run ends.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "device/file_system.h"
#include "device/host/key_script.h"
#include "device/journal.h"
#include "device/shown.h"

#include "device/sdl/window.h"
#include "scores/scores.h"
#include "shell/command_line.h"
#include "shell/memory_reserve.h"
#include "shell/shell.h"
#include "shell/signals.h"

namespace {

// Reads a recording for --play; false, with the reason, when it cannot be read or has a bad token.
bool LoadRecording(const std::string& path, KeyScript& script, std::string& error) {
  std::string text, note;
  if (!ReadKeysFile(path, "recording", text, error, note)) return false;
  if (!note.empty()) std::fprintf(stderr, "vantorisk: %s\n", note.c_str());
  if (!ParseKeyScript({text}, script, error)) {
    error = "the recording '" + Shown(path) + "': " + error;
    return false;
  }
  return true;
}

int Run(int argc, char** argv) {
  GameCommandLine line = ParseGameCommandLine(HostArguments(argc, argv));
  std::fputs(line.out.c_str(), stdout);
  std::fputs(line.err.c_str(), stderr);
  if (!line.run) return line.exitStatus;
  const GameOptions& options = line.options;
  if (options.dataFolder.empty())
    UseDefaultDataFolder();
  else
    SetDataFolder(options.dataFolder);
  SetScreenshotFolder(DataFolder());
  SetWindowStart(options.display == GameOptions::Fullscreen, options.scale);
  SetMuted(options.mute);
  SetFitRule(options.scaling == GameOptions::Smooth    ? FitRule::Smooth
             : options.scaling == GameOptions::Integer ? FitRule::WholeOnly
                                                       : FitRule::Sharp);
  std::string error;
  if (!options.playFile.empty()) {
    KeyScript script;
    if (!LoadRecording(options.playFile, script, error)) {
      std::fprintf(stderr, "vantorisk: %s\n", error.c_str());
      return 2;
    }
    StartPlayback(std::move(script));
  }
  if (!options.recordFile.empty() && !StartRecording(options.recordFile, error)) {
    std::fprintf(stderr, "vantorisk: %s\n", error.c_str());
    return 2;
  }
  RunOutcome outcome = RunProgram();
  StopRecording();
  // The farewell stays on the console, as it did once the program had ended.
  if (outcome.kind == RunOutcome::Farewell)
    for (const char* farewell : kFarewellLines) std::printf("%s\n", farewell);
  // Without a display the start-up failure's message goes to the console; once the window is
  // gone, so does the ending's report, which it showed.
  if (outcome.atStartUp || outcome.kind == RunOutcome::Failure || outcome.kind == RunOutcome::Break)
    std::fprintf(stderr, "%s\n", outcome.report.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardOutput(true);
  if (!ReserveMemoryForTheEnding()) {
    // Out of memory before anything ran: no exception could be thrown for it.
    std::fputs("Out of memory\n", stderr);
    return 0;
  }
  IgnoreFileSizeSignal();
  IgnoreBrokenPipe();
  HangUpAsTerminate();
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory ran out before the window opened (reading a recording): the start-up failure's message.
    std::fputs("Out of memory\n", stderr);
    return 0;
  }
}
