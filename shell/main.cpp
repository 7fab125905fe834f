// The game's entry: the command line, then the run; exit status 0 however the run ends.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/host/key_script.h"
#include "device/journal.h"

#include "device/sdl/window.h"
#include "scores/scores.h"
#include "shell/command_line.h"
#include "shell/shell.h"
#include "shell/signals.h"

namespace {

// Reads a recording for --play; false, with the reason, when it cannot be read or has a bad token.
bool LoadRecording(const std::string& path, KeyScript& script, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return error = "cannot read the recording '" + path + "': " + std::strerror(errno), false;
  std::string text;
  char part[65536];
  std::size_t got;
  while ((got = std::fread(part, 1, sizeof part, file)) > 0) text.append(part, got);
  bool failed = std::ferror(file);
  int reason = errno;
  std::fclose(file);
  if (failed) return error = "cannot read the recording '" + path + "': " + std::strerror(reason), false;
  if (!ParseKeyScript({text}, script, error)) return error = "the recording '" + path + "': " + error, false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  HangUpAsTerminate();
  GameCommandLine line = ParseGameCommandLine(std::vector<std::string>(argv + 1, argv + argc));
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
    if (!LoadRecording(options.playFile, script, error))
      return std::fprintf(stderr, "vantorisk: %s\n", error.c_str()), 2;
    StartPlayback(std::move(script));
  }
  if (!options.recordFile.empty() && !StartRecording(options.recordFile, error))
    return std::fprintf(stderr, "vantorisk: %s\n", error.c_str()), 2;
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
