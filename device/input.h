// Keys, waits and tones. The random generator has a module of its own (device/random.h).
#pragma once

#include <cstdint>

#include "device/script.h"

// The value of one key: empty, one character, or 0 followed by a scan code.
// Compared by length and bytes; unused bytes stay 0.
struct KeyCode {
  std::uint8_t length = 0;
  std::uint8_t bytes[2] = {0, 0};
  bool operator==(const KeyCode&) const = default;
  bool IsEmpty() const { return length == 0; }
};

constexpr KeyCode CharKey(std::uint8_t c) { return KeyCode{1, {c, 0}}; }
constexpr KeyCode ExtendedKey(std::uint8_t scan) { return KeyCode{2, {0, scan}}; }

// The oldest queued key, taken out of the queue, or empty; never waits.
KeyCode PollKey();

// PollKey until it gives a key, blocking on the platform's event wait in between.
KeyCode WaitKey();

// The same for typed line input, where a Ctrl+Break, new or pending, ends the run.
KeyCode WaitLineKey();

// Returns at the first key press after the call, or after 18n + q ticks for 1 <= n <= 131071,
// q being n / 5 rounded (remainders 3 and 4 up); any other n waits for a press alone.
// The press is not taken: its key stays queued.
void SleepSeconds(std::int32_t n);

// Waits for the previous tone to end, starts its own of `duration` ticks, returns.
void TickDelay(int frequency, float duration);

// Waits for any TickDelay tone to end, then rings the bell.
void Beep();

// For a wait outside the device layer (a file locked by another program): shows the screen and takes in
// what the platform has, without waiting; keys stay queued. Throws RunEnded once the window is closed.
void ServeEvents();

// For the endings: keys thrown away, a tone silenced, one new press awaited.
void DiscardKeys();
void StopTone();
void AwaitKeyPress();

// True while the program waits in WaitLineKey, reading a typed line: a page brings up a phone's keyboard then.
bool ReadingLine();

// Length of one clock tick in seconds.
constexpr double kTickSeconds = 65536.0 / 1193182.0;

// Where the program is in its input (InputPosition, device/script.h).
InputPosition CurrentInputPosition();

// Queue, input step and random state back to their start-up values.
void ResetInput();
