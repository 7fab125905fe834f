// Preloaded into the game by window_test.sh: once the file named by STOPPED_CLOCK_FILE exists, the
// monotonic clock stands still, so no wait of the game's ends by itself and only a key can end it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool stopped = false;
timespec stoppedAt;

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
  static auto real = reinterpret_cast<int (*)(clockid_t, timespec*)>(dlsym(RTLD_NEXT, "clock_gettime"));
  int result = real(clock, time);
  if (clock != CLOCK_MONOTONIC || result != 0) return result;
  if (!stopped) {
    const char* file = std::getenv("STOPPED_CLOCK_FILE");
    if (file == nullptr || access(file, F_OK) != 0) return result;
    stopped = true;
    stoppedAt = *time;
  }
  *time = stoppedAt;
  return 0;
}
