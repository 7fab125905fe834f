// How a run ends early: failures, breaks and the end of a headless key script, unwound to the entry point.
#pragma once

#include <source_location>
#include <string>

// A failing operation; `where` is the call site the report names as its address.
struct RunFailure {
  std::string message;
  std::source_location where;
};

// Ctrl+Break (or Ctrl+C in line input) acted on.
struct RunBreak {};

// The platform has nothing more to give: the headless script is used up, or the window was closed.
struct RunEnded {};

[[noreturn]] void Fail(const char* message, std::source_location where = std::source_location::current());

// The report's "at address" for a call site: two groups of four upper-case hex digits, stable per build.
std::string FormatAddress(const std::source_location& where);
