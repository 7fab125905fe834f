// A script of timed presses, as a key script or a recorded session holds it once read.
#pragma once

#include <cstdint>
#include <vector>

#include "device/platform.h"

// One press of a script. A press without a step comes at a time: seconds after the start, or after
// the last press with a step once one has come. A press with a step (written at:STEP+SECONDS) comes
// when the program has reached that input step (InputStep), SECONDS after the step began when played
// at the recorded pace. `close` is the window closing there instead of a press.
struct ScriptEvent {
  double time = 0;
  KeyPress press;
  std::int64_t step = -1;
  bool close = false;
};

struct KeyScript {
  std::vector<ScriptEvent> events;
  double end = 0;  // when the last key or trailing wait has passed, counted as the times are
};
