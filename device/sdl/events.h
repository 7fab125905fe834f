// The window back end's events: keys, text, gamepads and the window's own, turned into presses (PlatformPumpEvents).
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Called at the start: the window is open and its closing not yet seen.
void StartEvents();

// Closes the gamepads; from now on the run has ended.
void StopEvents();
