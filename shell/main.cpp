// The game's entry: no arguments, no configuration, exit status 0 however the run ends.
#include "scores/scores.h"
#include "shell/shell.h"

int main() {
  UseDefaultDataFolder();
  RunProgram();
  return 0;
}
