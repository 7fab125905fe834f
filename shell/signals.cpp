// Signal dispositions for the entry points.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/signals.h"

#include <csignal>

namespace {

// Looks up SIGTERM's disposition when the hangup arrives, so a SIGTERM handler installed later
// still applies.
void RaiseTerminate(int) { raise(SIGTERM); }

}  // namespace

void PrepareStandardOutput(bool) {}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }
void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

void HangUpAsTerminate() {
  struct sigaction now;
  // The null new action only reads the current one, before anything overwrites an inherited
  // SIG_IGN.
  if (sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
  struct sigaction hangUp {};
  hangUp.sa_handler = RaiseTerminate;
  sigemptyset(&hangUp.sa_mask);
  // Restartable system calls the signal interrupts resume instead of failing with EINTR.
  hangUp.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &hangUp, nullptr);
}
