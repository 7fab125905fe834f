// The window back end's clock: seconds on the monotonic clock since the platform started.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Called at the start: PlatformNow() counts from here.
void StartClock();

// Sleeps until PlatformNow() reaches `seconds`, to the nanosecond, through signals.
void SleepUntil(double seconds);
