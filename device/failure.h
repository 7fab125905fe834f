// How a run ends early: failures, breaks and the end of a headless key script, unwound to the entry point.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

// A call site, as the failure report names it. Taken as a default argument it is the caller's own
// file and line, in every compiler this game builds with (some of their libraries lack
// std::source_location).
struct CallSite {
  const char* file = "";
  unsigned line = 0;
  static constexpr CallSite Here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// A failing operation; `where` is the call site the report names as its address.
struct RunFailure {
  std::string message;
  CallSite where;
};

// Ctrl+Break (or Ctrl+C in line input) acted on.
struct RunBreak {};

// The platform has nothing more to give: the headless script is used up, or the window was closed.
struct RunEnded {};

[[noreturn]] void Fail(const char* message, CallSite where = CallSite::Here());

// The report's "at address" for a call site: two groups of four upper-case hex digits, stable per build.
std::string FormatAddress(const CallSite& where);
