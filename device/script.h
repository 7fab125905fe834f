// A script of timed presses, as a key script or a recorded session holds it once read, and the one
// player that says when each of its presses is due, for the headless clock and for a paced playback.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "device/platform.h"

// Where the program is in its input. `step` counts the calls of PollKey, WaitKey, WaitLineKey,
// SleepSeconds, TickDelay, Beep, DiscardKeys and AwaitKeyPress, and once more when a wait's waiting
// begins (`waiting`); `since` is when the step began on the platform's clock. The same presses at
// the same steps make the same run, however fast or slow the clock and the drawing were.
struct InputPosition {
  std::uint64_t step = 0;
  double since = 0;
  bool waiting = false;
};

// One press of a script. A press without a step comes at a time: seconds after the start, or after
// the last press with a step once one has come. A press with a step (written at:STEP+SECONDS) comes
// when the program has reached that input step, SECONDS after the step began when played at the
// recorded pace. `close` is the window closing there instead of a press.
struct ScriptEvent {
  double time = 0;
  KeyPress press;
  std::int32_t step = -1;  // up to kLongestStep; four bytes keep a long recording's presses small
  bool close = false;
};

struct KeyScript {
  std::vector<ScriptEvent> events;
  double end = 0;  // when the last key or trailing wait has passed, counted as the times are
};

// A script under way: the next press to give, and where the times of presses without a step count from.
struct ScriptPlayer {
  KeyScript script;
  std::size_t next = 0;
  double origin = 0;  // the start, then the moment of the last stepped press
};

// How a stepped press is timed: on the headless clock it comes the moment the program reaches its step,
// without the clock moving; at the recorded pace it comes SECONDS after its wait began.
enum class ScriptPace { AtOnce, Recorded };

// Returned by ScriptDueAt for a press that is due now, and for one that is not due at this step.
inline constexpr double kDueNow = -std::numeric_limits<double>::infinity();
inline constexpr double kNotAtThisStep = std::numeric_limits<double>::infinity();

bool ScriptDone(const ScriptPlayer& player);

// When the next press is due on the platform's clock, at `position`, in a wait that ends at `until`.
// Needs a next press (not ScriptDone).
double ScriptDueAt(const ScriptPlayer& player, const InputPosition& position, double until, ScriptPace pace);

// Gives the next press through `post` (a Close throws RunEnded instead).
void PostNextPress(ScriptPlayer& player, void (*post)(const KeyPress&));

// Gives every press that is due by the platform's clock (PlatformNow); true when it gave one.
bool PostDuePresses(ScriptPlayer& player, const InputPosition& position, double until, ScriptPace pace,
                    void (*post)(const KeyPress&));
