// The game's entry: no arguments, no configuration, exit status 0 however the run ends.
#include <cstdio>

#include "device/sdl/window.h"
#include "scores/scores.h"
#include "shell/shell.h"

int main() {
  UseDefaultDataFolder();
  SetScreenshotFolder(DataFolder());
  RunOutcome outcome = RunProgram();
  // Without a display the start-up failure's message goes to the console; once the window is
  // gone, so does the ending's report, which it showed.
  if (outcome.atStartUp || outcome.kind == RunOutcome::Failure || outcome.kind == RunOutcome::Break)
    std::fprintf(stderr, "%s\n", outcome.report.c_str());
  return 0;
}
