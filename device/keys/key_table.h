// The PC keyboard: each key's scan code and what it gives plain and with Shift, Ctrl or Alt held.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "device/platform.h"

// The keys by their place on a US layout. A back end turns its own key events into these; keys
// that are not here (modifiers alone, Menu, the system keys) are presses without a key.
enum class PcKey : std::uint8_t {
  // clang-format off
  Escape, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0, Minus, Equals,
  Backspace, Tab, Q, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket, Enter,
  A, S, D, F, G, H, J, K, L, Semicolon, Quote, Backquote, Backslash,
  Z, X, C, V, B, N, M, Comma, Period, Slash, Space,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  // The cursor block between the letters and the keypad.
  Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
  // The keypad: digits with Num Lock (or Shift), the cursor keys without.
  Keypad7, Keypad8, Keypad9, Keypad4, Keypad5, Keypad6, Keypad1, Keypad2, Keypad3, Keypad0, KeypadPeriod,
  KeypadSlash, KeypadStar, KeypadMinus, KeypadPlus, KeypadEnter,
  Pause, ScrollLock,
  // clang-format on
};

// Modifier flags held with a key.
constexpr unsigned kPcShift = 1;
constexpr unsigned kPcCtrl = 2;
constexpr unsigned kPcAlt = 4;
constexpr unsigned kPcNumLock = 8;

// What a key gives with the modifiers held.
struct PcKeyResult {
  enum Kind {
    Code,  // post `press`: a character, NUL and a scan code, or a Ctrl+Break
    Text,  // the character the layout types (a back end takes it from its text event)
    None,  // the PC gives no code: a press without a key
  } kind = None;
  KeyPress press;
};

// The BIOS rules: Alt before Ctrl before Shift; Num Lock and Shift together give the keypad's
// cursor keys; Ctrl and Alt together on a character key are the layout's third level (AltGr).
PcKeyResult LookUpPcKey(PcKey key, unsigned modifiers);

// The key with that name (any case): "A", "3", "Enter", "Esc" (or "Escape"), "Left", "PgUp", "F11", "KP8"...
// Returns false when there is none.
bool FindPcKey(std::string_view name, PcKey& key);

// For a name that is no key's: the key name it most likely means ("Return": "Enter", "Lfet": "Left"),
// or null when it looks like none.
const char* PcKeyNameHint(std::string_view name);

// The key the browser calls `code` (KeyboardEvent.code: "KeyA", "ArrowUp", "Numpad1"...); false for none.
bool FindPcKeyByWebCode(std::string_view code, PcKey& key);

// Each key's names, in the table's order: in key scripts, as an X11 keysym and as the browser's code.
struct PcKeyNames {
  PcKey key;
  const char* name;
  const char* x11;
  const char* web;
};
std::vector<PcKeyNames> AllPcKeyNames();
