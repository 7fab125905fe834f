// The window back end's events on SDL: each event handled in one place, drained at every pump, and the
// wait for the next one to the exact deadline.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/events.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "device/failure.h"
#include "device/platform.h"
#include "device/sdl/audio.h"
#include "device/sdl/clock.h"
#include "device/sdl/gamepad.h"
#include "device/sdl/key_map.h"
#include "device/sdl/video.h"

namespace {

struct Events {
  bool ended = false;
  std::uint64_t presses = 0;
  // A character key went down; its text event has not come yet.
  bool awaitingText = false;
  // The last key down posted its own press: its text event, if any, is not a second key.
  bool swallowText = false;
  Gamepads pads;
  bool padsTried = false;
};

Events events;

void Post(const KeyPress& press) {
  ++events.presses;
  KeepCursorLit();
  PostKeyPress(press);
}

// Closes off a character key whose text never came (a dead key, Alt with a letter): still a press.
void EndKeyDown() {
  if (events.awaitingText) Post(KeyPress{});
  events.awaitingText = false;
}

void HandleKeyDown(const SDL_KeyboardEvent& key) {
  EndKeyDown();
  ShowPointer(false);
  events.swallowText = true;
  KeyAction action = MapKeyDown(key.keysym.sym, key.keysym.mod, key.keysym.scancode);
  switch (action.kind) {
    case KeyAction::Post: Post(action.press); break;
    case KeyAction::AwaitText:
      events.awaitingText = true;
      events.swallowText = false;
      break;
    case KeyAction::Fullscreen:
      if (!key.repeat) ToggleFullscreen();
      break;
    case KeyAction::Screenshot:
      if (!key.repeat) SaveScreenshot();
      break;
    case KeyAction::Ignore: break;
  }
}

void HandleText(const char* text) {
  if (events.swallowText) return;
  events.awaitingText = false;
  for (const TextKey& key : MapText(text)) {
    Post(key.press);
    // A character the code page lacks cannot be typed: the keyboard says so.
    if (key.lacking) PlatformBell();
  }
}

void Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: events.ended = true; break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Redraw();
      if (event.window.event == SDL_WINDOWEVENT_MOVED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        NoteWindowPlace();
      break;
    case SDL_MOUSEMOTION:
      if (!Fullscreen()) ShowPointer(true);
      break;
    case SDL_KEYDOWN: HandleKeyDown(event.key); break;
    case SDL_TEXTINPUT: HandleText(event.text.text); break;
    default: {
      KeyPress press;
      if (HandleGamepadEvent(event, events.pads, press)) {
        EndKeyDown();
        ShowPointer(false);
        Post(press);
      }
      break;
    }
  }
}

// Every event that has come, then what is due at each drain.
void Drain() {
  ReadGamepads(events.pads);
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
  FitToDesktopWhenKnown();
  ShowWindowTitle();
  EndKeyDown();
  PauseAudioWhenIdle();
  if (events.ended) throw RunEnded{};
}

}  // namespace

void StartEvents() { events.ended = false; }

void StopEvents() {
  CloseGamepads(events.pads);
  events = Events{};
  events.ended = true;
}

void PlatformPumpEvents(double waitUntil) {
  if (!WindowOpen()) throw RunEnded{};  // no window: no key can ever come
  // Gamepads are a bonus, looked for once the first picture is up so that start-up stays quick;
  // without the subsystem the keyboard still plays. Controllers already plugged in come as events.
  if (!events.padsTried) {
    events.padsTried = true;
    StartGamepads(events.pads);
  }
  std::uint64_t before = events.presses;
  Drain();
  while (events.presses == before) {
    double now = PlatformNow();
    if (waitUntil - now <= 0) return;
    // A line input's cursor blinks while the program waits; without one nothing wakes the wait.
    ShowCursorAsDue();
    double until = std::min(waitUntil, NextCursorBlink());
    double left = until - now;
    // An open controller is read at its own pace; without one the wait sleeps until an event comes.
    double pollFor = GamepadPollInterval(events.pads);
    SDL_Event event;
    if (until < waitUntil && pollFor >= left && left > 0) {
      // The cursor's next change: one sleep on the window's connection, a millisecond late at most.
      // Only an event wakes it early, and only then are the events read.
      int woke = AwaitWindowEvent(left);
      if (woke == 0) {
        PauseAudioWhenIdle();
        continue;
      }
      if (woke < 0 && SDL_WaitEventTimeout(&event, std::max(1, static_cast<int>(std::ceil(left * 1000)))))
        Handle(event);
    } else if (pollFor < left) {
      if (SDL_WaitEventTimeout(&event, std::max(1, static_cast<int>(pollFor * 1000)))) Handle(event);
    } else if (std::isinf(left)) {
      if (SDL_WaitEvent(&event)) Handle(event);
    } else if (left > 0.002) {
      // SDL waits in whole milliseconds: wake a little early, then sleep to the exact deadline.
      if (SDL_WaitEventTimeout(&event, static_cast<int>(left * 1000) - 1)) Handle(event);
    } else {
      SleepUntil(until);
    }
    Drain();
  }
}
