// The headless back end: a virtual clock and key presses taken from a script.
#pragma once

#include <string>
#include <vector>

#include "device/platform.h"

struct ScriptEvent {
  double time = 0;  // seconds of virtual time
  KeyPress press;
};

struct KeyScript {
  std::vector<ScriptEvent> events;
  double end = 0;  // when the last key or trailing wait has passed
};

// Reads the runner's tokens (keys, key names, wait:S, gap:S); each argument may hold several.
// False, with `error` naming the token, for one it does not know.
bool ParseKeyScript(const std::vector<std::string>& arguments, KeyScript& script, std::string& error);

// Starts the virtual clock at 0 with this script; clears the frame count.
void HeadlessLoad(KeyScript script);

// Every presented frame is written as DIR/NNNNN.png; empty for none.
void HeadlessSetFramesFolder(std::string folder);

// What the platform was asked for, for the tests.
int HeadlessBellCount();
int HeadlessFrameCount();
