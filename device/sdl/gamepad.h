// The gamepad: SDL game controller buttons and the left stick as the PC keys the game knows.
#pragma once

#include <SDL.h>

#include <vector>

#include "device/platform.h"

// The key a controller button gives: the D-pad the arrows, A and Start Enter, B and Back Escape.
// False for a button the game has no use for.
bool MapControllerButton(Uint8 button, KeyPress& press);

// The left stick, one axis at a time: pushed past half way it gives that arrow once, and it must
// come back near the centre before the same axis gives another.
struct StickState {
  SDL_JoystickID controller = -1;
  int x = 0, y = 0;  // -1, 0 or 1: where each axis was last pushed
};
bool MapStickMotion(Uint8 axis, Sint16 value, StickState& stick, KeyPress& press);

// The controllers plugged in, opened as they come and closed as they go.
struct Gamepads {
  std::vector<SDL_GameController*> open;
  std::vector<StickState> sticks;
  bool started = false;
  int watch = -1;                  // an inotify descriptor on /dev/input, or -1
  int stopWatching[2] = {-1, -1};  // a pipe that ends the watching thread
  SDL_Thread* watcher = nullptr;
};

// Starts the controller subsystem without SDL's own joystick polling, which would wake an idle
// game every few seconds: a thread sleeps on the folder of device nodes instead and posts
// gamepadsChanged when a node comes, goes or changes, and HandleGamepadEvent then lets SDL find the
// controller. Controllers already plugged in come as events. False when there is no controller
// subsystem (the keyboard still plays).
bool StartGamepads(Gamepads& pads, const char* devices = "/dev/input");

// The type of the event the watching thread posts (0 before the first start).
extern Uint32 gamepadsChanged;

// Lets SDL look for controllers plugged in or out and read the open ones, queueing their events.
void UpdateGamepads(Gamepads& pads);

// UpdateGamepads where it is needed at each drain of events: while a controller is open, or when
// no thread watches the devices.
void ReadGamepads(Gamepads& pads);

// How long a wait for events may last before the open controllers must be read again: forever
// (infinity) while none is open.
double GamepadPollInterval(const Gamepads& pads);

// Handles one controller event: opens and closes controllers as they are plugged in and out, lets
// SDL look for them when a device node changed (gamepadsChanged), and returns true with `press` set
// when a button or the stick gives a key. Other events are ignored.
bool HandleGamepadEvent(const SDL_Event& event, Gamepads& pads, KeyPress& press);

// Closes every open controller and stops the watching (the window is closing).
void CloseGamepads(Gamepads& pads);
