// Taking the device layer up at the start of a run and handing it back at its end.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Once, before anything is drawn: opens the display, the keyboard and the speaker. A failure is raised as
// RunFailure and leaves nothing to hand back.
void StartDevice();

// Once, at the very end of every run: any tone stops and the display is handed back.
void StopDevice();
