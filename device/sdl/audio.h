// The window back end's sound: a square wave like the PC speaker's (PlatformTone, PlatformBell).
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Called at each drain of events: a device that has played out its last tone is paused, so that no
// silence is played while the game is idle.
void PauseAudioWhenIdle();

// Closes the device; the next tone opens it again.
void CloseAudio();
