// Test helper built for Windows: another copy of the game holding the score file's lock for SECONDS.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>
#include <string>
#include <vector>

#include "device/file_system.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = HostArguments(argc, argv);
  if (arguments.size() != 2) {
    std::fputs("usage: vantorisk_hold_lock FILE SECONDS\n", stderr);
    return 2;
  }
  HostFile file = kNoHostFile;
  HostStep step = HostStep::Open;
  if (HostOpenFile(arguments[0], HostAccess::ReadWrite, false, file, step) != HostError::None) {
    std::fprintf(stderr, "vantorisk_hold_lock: cannot open %s\n", arguments[0].c_str());
    return 1;
  }
  if (HostTryLockFile(file) != HostError::None) {
    std::fprintf(stderr, "vantorisk_hold_lock: %s is locked already\n", arguments[0].c_str());
    return 1;
  }
  std::puts("locked");
  std::fflush(stdout);
  HostPause(std::stod(arguments[1]));
  HostUnlockFile(file);
  HostCloseFile(file);
  return 0;
}
