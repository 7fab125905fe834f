// The headless back end: a virtual clock and key presses taken from a script.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <vector>

#include "device/script.h"

// Starts the virtual clock at 0 with this script; clears the frame count.
void HeadlessLoad(KeyScript script);

// Every presented frame is written as DIR/NNNNN.png; empty for none.
void HeadlessSetFramesFolder(std::string folder);

// What the platform was asked for, for the tests.
int HeadlessBellCount();
int HeadlessFrameCount();
int HeadlessFrameFailures();
// The line input's cursor each time the program set it since the last HeadlessLoad.
const std::vector<TextCursor>& HeadlessTextCursors();
