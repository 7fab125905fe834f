// The key queue, the waits and the tone clock.
#include "device/input.h"

#include <cmath>
#include <limits>
#include <vector>

#include "device/failure.h"
#include "device/journal.h"
#include "device/platform.h"
#include "device/random.h"
#include "device/screen.h"

namespace {

constexpr double kNow = -std::numeric_limits<double>::infinity();
constexpr double kForever = std::numeric_limits<double>::infinity();

struct InputState {
  // The queue is the keys from `head` on. A vector, not a deque: a deque allocates as it is made,
  // before the program has started and could report memory running out.
  std::vector<KeyCode> queue;
  std::size_t head = 0;
  std::uint64_t presses = 0;
  bool breakPending = false;
  double toneEnd = kNow;
  InputPosition position;
  bool readingLine = false;
};

InputState input;

// The program moves on in its input: a key read or wait is called, or a wait's waiting begins.
void NextStep(bool waiting) {
  ++input.position.step;
  input.position.since = PlatformNow();
  input.position.waiting = waiting;
}

// Queues a press as the keyboard gives it; the journal's player posts here too, heard while it plays.
void PostPress(const KeyPress& press) {
  RecordPress(press, input.position);
  ++input.presses;
  if (press.isBreak)
    input.breakPending = true;
  else if (press.length > 0)
    input.queue.push_back(KeyCode{press.length, {press.bytes[0], press.bytes[1]}});
}

// The platform's events, or a recording's presses while one plays back.
void Pump(double until) {
  try {
    if (Playing())
      PlaybackPump(until, input.position, PostPress);
    else
      PlatformPumpEvents(until);
  } catch (const RunEnded&) {
    RecordClose(input.position);
    throw;
  }
}

// Shows the screen, then sleeps until a press or `until`.
void Wait(double until) {
  PresentIfChanged();
  Pump(until);
}

// A pending Ctrl+Break ends the run; only TickDelay and line input look for one.
void ActOnBreak() {
  if (!input.breakPending) return;
  input.breakPending = false;
  throw RunBreak{};
}

// The line input's cursor shows while it waits for a key, wherever the wait ends (a key, a break, the
// window closing).
struct LineCursorShown {
  LineCursorShown() { PlatformTextCursor(LineInputCursor()); }
  ~LineCursorShown() { PlatformTextCursor(TextCursor{}); }
  LineCursorShown(const LineCursorShown&) = delete;
  LineCursorShown& operator=(const LineCursorShown&) = delete;
};

// The oldest queued key, taken out, or empty.
KeyCode Take() {
  if (input.head == input.queue.size()) return {};
  KeyCode key = input.queue[input.head++];
  if (input.head == input.queue.size()) {
    input.queue.clear();
    input.head = 0;
  }
  return key;
}

void Discard() {
  Pump(kNow);
  input.queue.clear();
  input.head = 0;
  input.breakPending = false;
}

// Marks the time spent in WaitLineKey, however it is left.
struct ReadingALine {
  ReadingALine() { input.readingLine = true; }
  ~ReadingALine() { input.readingLine = false; }
};

}  // namespace

void PostKeyPress(const KeyPress& press) {
  // While a recording plays back, the keyboard is not listened to.
  if (Playing()) return;
  PostPress(press);
}

InputPosition CurrentInputPosition() { return input.position; }

KeyCode PollKey() {
  NextStep(false);
  Pump(kNow);
  return Take();
}

KeyCode WaitKey() {
  NextStep(false);
  Pump(kNow);
  KeyCode key = Take();
  if (!key.IsEmpty()) return key;
  NextStep(true);
  for (;;) {
    Wait(kForever);
    key = Take();
    if (!key.IsEmpty()) return key;
  }
}

bool ReadingLine() { return input.readingLine; }

KeyCode WaitLineKey() {
  ReadingALine reading;
  NextStep(false);
  Pump(kNow);
  ActOnBreak();
  KeyCode key = Take();
  if (!key.IsEmpty()) return key;
  NextStep(true);
  LineCursorShown cursor;
  for (;;) {
    Wait(kForever);
    ActOnBreak();
    key = Take();
    if (!key.IsEmpty()) return key;
  }
}

void SleepSeconds(std::int32_t n) {
  // Presses that arrived by now are already queued and do not end the wait.
  NextStep(false);
  Pump(kNow);
  std::uint64_t before = input.presses;
  double until = kForever;
  if (n >= 1 && n <= 131071) {
    std::int32_t ticks = 18 * n + (n + 2) / 5;  // n / 5 rounded, remainders 3 and 4 up
    until = PlatformNow() + ticks * kTickSeconds;
  }
  NextStep(true);
  while (input.presses == before && PlatformNow() < until) Wait(until);
}

void TickDelay(int frequency, float duration) {
  NextStep(false);
  Pump(kNow);
  ActOnBreak();
  // The waiting is a step of its own even when the tone has already ended, so that the steps never
  // depend on how fast the screen was drawn.
  NextStep(true);
  bool waited = false;
  while (PlatformNow() < input.toneEnd) {
    waited = true;
    Wait(input.toneEnd);
    ActOnBreak();
  }
  long r = std::lround(22.0 * duration);
  double seconds = static_cast<double>(r + r / 2) * 2048.0 / 1193182.0;
  // A tone that follows straight on from the last starts where it ended, so the pace never drifts.
  double start = waited ? input.toneEnd : PlatformNow();
  input.toneEnd = start + seconds;
  PlatformTone(frequency, input.toneEnd - PlatformNow());
}

void Beep() {
  NextStep(true);
  // The rest of a title tone is waited out without showing the half-drawn screen, so what is shown
  // never depends on how fast the screen was drawn before it.
  while (PlatformNow() < input.toneEnd) Pump(input.toneEnd);
  PlatformBell();
}

void ServeEvents() {
  PresentIfChanged();
  Pump(kNow);
}

void DiscardKeys() {
  NextStep(false);
  Discard();
}

void StopTone() {
  input.toneEnd = kNow;
  PlatformToneStop();
}

void AwaitKeyPress() {
  NextStep(false);
  Discard();
  std::uint64_t before = input.presses;
  NextStep(true);
  while (input.presses == before) Wait(kForever);
}

void ResetInput() {
  input = InputState{};
  ResetRandom();
}
