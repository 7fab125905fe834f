// The game's entry: no arguments, no configuration, exit status 0 however the run ends.
#include <cstdio>

#include "scores/scores.h"
#include "shell/shell.h"

int main() {
  UseDefaultDataFolder();
  // Without a display the start-up failure's message goes to the console.
  if (RunOutcome outcome = RunProgram(); outcome.atStartUp) std::fprintf(stderr, "%s\n", outcome.message.c_str());
  return 0;
}
