// The window back end's clock on CLOCK_MONOTONIC, and the sleep to an exact moment.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/clock.h"

#include <time.h>

#include <cerrno>
#include <cmath>

#include "device/platform.h"

namespace {

// Zero point on the monotonic clock: Deadline adds it and PlatformNow subtracts it, so StartClock
// must run before either.
timespec clockStart;

timespec Deadline(double seconds) {
  timespec t = clockStart;
  double whole = std::floor(seconds);
  t.tv_sec += static_cast<time_t>(whole);
  t.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
  // One carry is enough, as both parts are under a second: 5.7 s plus 1.5 s gives 6 s and
  // 1200000000 ns, carried to 7 s and 200000000 ns.
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

}  // namespace

void StartClock() { clock_gettime(CLOCK_MONOTONIC, &clockStart); }

void SleepUntil(double seconds) {
  timespec t = Deadline(seconds);
  // The deadline is absolute, so a sleep cut short by a signal resumes with the same t and does
  // not drift.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

double PlatformNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanosecond difference may be negative; the sum still comes out right: 7.2 s less 5.7 s is
  // 2 - 0.5.
  return static_cast<double>(now.tv_sec - clockStart.tv_sec) + (now.tv_nsec - clockStart.tv_nsec) * 1e-9;
}
