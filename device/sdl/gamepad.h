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
};

// Handles one controller event: opens and closes controllers as they are plugged in and out, and
// returns true with `press` set when a button or the stick gives a key. Other events are ignored.
bool HandleGamepadEvent(const SDL_Event& event, Gamepads& pads, KeyPress& press);

// Closes every open controller (the window is closing).
void CloseGamepads(Gamepads& pads);
