// What one SDL key or text event means to the game: a key press, a window command, or nothing.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <SDL.h>

#include <vector>

#include "device/platform.h"

struct KeyAction {
  enum Kind {
    Post,        // post `press` now
    AwaitText,   // a character key: its text event carries the character (a bare press if none comes)
    Fullscreen,  // Alt+Enter
    Screenshot,  // PrintScreen or a bare F12, never seen by the game
    Ignore,
  } kind = Ignore;
  KeyPress press;
};

// A key going down (or repeating), with the modifiers held. The key's place on the keyboard
// (`scancode`) stands in for a key of another layout when Ctrl or Alt is held.
KeyAction MapKeyDown(SDL_Keycode key, Uint16 modifiers, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN);

// One character of a text event, as code page 437.
struct TextKey {
  KeyPress press;  // the character, or a press with no key when the code page lacks it
  bool lacking = false;
};

// Every character of a text event (UTF-8) in order.
std::vector<TextKey> MapText(const char* utf8);
