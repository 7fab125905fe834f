// The program's flow: start-up, title screen, menu, farewell, and the failure and break endings.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

struct RunOutcome {
  enum Kind { Farewell, Failure, Break, Ended } kind = Farewell;
  std::string message;     // the failure's message text
  std::string report;      // the report line as written on the screen ("*Break*" for a break)
  bool atStartUp = false;  // the platform itself failed to start: nothing was shown
};

// One whole run, from start-up to its ending; the display is handed back before it returns.
RunOutcome RunProgram();

// The farewell's two lines, on the last screen and, from the game, on standard output.
inline constexpr const char* kFarewellLines[] = {"Thank you for playing my game!!!",
                                                 " A game by the Vantorisk II team"};

// The 8-character module name the failure report gives.
inline constexpr const char* kModuleName = "VANTORIS";
