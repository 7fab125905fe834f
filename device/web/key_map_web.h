// What one browser key event means to the game: a key press, a page command, or nothing.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string_view>

#include "device/platform.h"

// The parts of a keydown event the game looks at: `code` names the key's place, `key` what it types.
struct WebKeyEvent {
  std::string_view code;
  std::string_view key;
  bool shift = false, ctrl = false, alt = false, numLock = false;
};

struct WebKeyAction {
  enum Kind {
    Post,        // post `press` now
    Fullscreen,  // Alt+Enter
    Screenshot,  // PrintScreen or F12, never seen by the game
  } kind = Post;
  KeyPress press;
  bool lacking = false;  // a character the code page lacks: a press without a key, and the bell
};

WebKeyAction MapWebKey(const WebKeyEvent& event);
