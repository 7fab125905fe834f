// The window's keyboard: SDL keys to the PC keys of the key table, and text to code page 437.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/key_map.h"

#include "device/keys/codepage.h"
#include "device/keys/key_table.h"

namespace {

KeyAction Bare() { return {KeyAction::Post, KeyPress{}}; }

struct SdlEntry {
  SDL_Keycode sdl;
  PcKey key;
};

// clang-format off
constexpr SdlEntry kSdlKeys[] = {
    {SDLK_ESCAPE, PcKey::Escape}, {SDLK_1, PcKey::Digit1}, {SDLK_2, PcKey::Digit2}, {SDLK_3, PcKey::Digit3},
    {SDLK_4, PcKey::Digit4}, {SDLK_5, PcKey::Digit5}, {SDLK_6, PcKey::Digit6}, {SDLK_7, PcKey::Digit7},
    {SDLK_8, PcKey::Digit8}, {SDLK_9, PcKey::Digit9}, {SDLK_0, PcKey::Digit0}, {SDLK_MINUS, PcKey::Minus},
    {SDLK_EQUALS, PcKey::Equals}, {SDLK_BACKSPACE, PcKey::Backspace}, {SDLK_TAB, PcKey::Tab},
    {SDLK_LEFTBRACKET, PcKey::LeftBracket}, {SDLK_RIGHTBRACKET, PcKey::RightBracket}, {SDLK_RETURN, PcKey::Enter},
    {SDLK_SEMICOLON, PcKey::Semicolon}, {SDLK_QUOTE, PcKey::Quote}, {SDLK_BACKQUOTE, PcKey::Backquote},
    {SDLK_BACKSLASH, PcKey::Backslash}, {SDLK_COMMA, PcKey::Comma}, {SDLK_PERIOD, PcKey::Period},
    {SDLK_SLASH, PcKey::Slash}, {SDLK_SPACE, PcKey::Space},
    {SDLK_F1, PcKey::F1}, {SDLK_F2, PcKey::F2}, {SDLK_F3, PcKey::F3}, {SDLK_F4, PcKey::F4},
    {SDLK_F5, PcKey::F5}, {SDLK_F6, PcKey::F6}, {SDLK_F7, PcKey::F7}, {SDLK_F8, PcKey::F8},
    {SDLK_F9, PcKey::F9}, {SDLK_F10, PcKey::F10}, {SDLK_F11, PcKey::F11}, {SDLK_F12, PcKey::F12},
    {SDLK_HOME, PcKey::Home}, {SDLK_UP, PcKey::Up}, {SDLK_PAGEUP, PcKey::PageUp}, {SDLK_LEFT, PcKey::Left},
    {SDLK_RIGHT, PcKey::Right}, {SDLK_END, PcKey::End}, {SDLK_DOWN, PcKey::Down},
    {SDLK_PAGEDOWN, PcKey::PageDown}, {SDLK_INSERT, PcKey::Insert}, {SDLK_DELETE, PcKey::Delete},
    {SDLK_KP_7, PcKey::Keypad7}, {SDLK_KP_8, PcKey::Keypad8}, {SDLK_KP_9, PcKey::Keypad9},
    {SDLK_KP_4, PcKey::Keypad4}, {SDLK_KP_5, PcKey::Keypad5}, {SDLK_KP_6, PcKey::Keypad6},
    {SDLK_KP_1, PcKey::Keypad1}, {SDLK_KP_2, PcKey::Keypad2}, {SDLK_KP_3, PcKey::Keypad3},
    {SDLK_KP_0, PcKey::Keypad0}, {SDLK_KP_PERIOD, PcKey::KeypadPeriod}, {SDLK_KP_DIVIDE, PcKey::KeypadSlash},
    {SDLK_KP_MULTIPLY, PcKey::KeypadStar}, {SDLK_KP_MINUS, PcKey::KeypadMinus}, {SDLK_KP_PLUS, PcKey::KeypadPlus},
    {SDLK_KP_ENTER, PcKey::KeypadEnter}, {SDLK_PAUSE, PcKey::Pause}, {SDLK_SCROLLLOCK, PcKey::ScrollLock},
};
// clang-format on

// The keys of the main block by their place, for layouts whose keys type other characters.
// clang-format off
constexpr struct {
  SDL_Scancode sdl;
  PcKey key;
} kPlaces[] = {
    {SDL_SCANCODE_1, PcKey::Digit1}, {SDL_SCANCODE_2, PcKey::Digit2}, {SDL_SCANCODE_3, PcKey::Digit3},
    {SDL_SCANCODE_4, PcKey::Digit4}, {SDL_SCANCODE_5, PcKey::Digit5}, {SDL_SCANCODE_6, PcKey::Digit6},
    {SDL_SCANCODE_7, PcKey::Digit7}, {SDL_SCANCODE_8, PcKey::Digit8}, {SDL_SCANCODE_9, PcKey::Digit9},
    {SDL_SCANCODE_0, PcKey::Digit0}, {SDL_SCANCODE_MINUS, PcKey::Minus}, {SDL_SCANCODE_EQUALS, PcKey::Equals},
    {SDL_SCANCODE_Q, PcKey::Q}, {SDL_SCANCODE_W, PcKey::W}, {SDL_SCANCODE_E, PcKey::E}, {SDL_SCANCODE_R, PcKey::R},
    {SDL_SCANCODE_T, PcKey::T}, {SDL_SCANCODE_Y, PcKey::Y}, {SDL_SCANCODE_U, PcKey::U}, {SDL_SCANCODE_I, PcKey::I},
    {SDL_SCANCODE_O, PcKey::O}, {SDL_SCANCODE_P, PcKey::P}, {SDL_SCANCODE_LEFTBRACKET, PcKey::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::RightBracket}, {SDL_SCANCODE_A, PcKey::A}, {SDL_SCANCODE_S, PcKey::S},
    {SDL_SCANCODE_D, PcKey::D}, {SDL_SCANCODE_F, PcKey::F}, {SDL_SCANCODE_G, PcKey::G}, {SDL_SCANCODE_H, PcKey::H},
    {SDL_SCANCODE_J, PcKey::J}, {SDL_SCANCODE_K, PcKey::K}, {SDL_SCANCODE_L, PcKey::L},
    {SDL_SCANCODE_SEMICOLON, PcKey::Semicolon}, {SDL_SCANCODE_APOSTROPHE, PcKey::Quote},
    {SDL_SCANCODE_GRAVE, PcKey::Backquote}, {SDL_SCANCODE_BACKSLASH, PcKey::Backslash}, {SDL_SCANCODE_Z, PcKey::Z},
    {SDL_SCANCODE_X, PcKey::X}, {SDL_SCANCODE_C, PcKey::C}, {SDL_SCANCODE_V, PcKey::V}, {SDL_SCANCODE_B, PcKey::B},
    {SDL_SCANCODE_N, PcKey::N}, {SDL_SCANCODE_M, PcKey::M}, {SDL_SCANCODE_COMMA, PcKey::Comma},
    {SDL_SCANCODE_PERIOD, PcKey::Period}, {SDL_SCANCODE_SLASH, PcKey::Slash},
};
// clang-format on

bool AtPlace(SDL_Scancode sdl, PcKey& key) {
  for (const auto& entry : kPlaces) {
    if (entry.sdl == sdl) {
      key = entry.key;
      return true;
    }
  }
  return false;
}

bool ToPcKey(SDL_Keycode sdl, PcKey& key) {
  if (sdl >= SDLK_a && sdl <= SDLK_z) {
    // Letters by what the layout prints on the key, as the PC's own keyboard driver had them.
    static constexpr PcKey kLetters[] = {
        PcKey::A, PcKey::B, PcKey::C, PcKey::D, PcKey::E, PcKey::F, PcKey::G, PcKey::H, PcKey::I,
        PcKey::J, PcKey::K, PcKey::L, PcKey::M, PcKey::N, PcKey::O, PcKey::P, PcKey::Q, PcKey::R,
        PcKey::S, PcKey::T, PcKey::U, PcKey::V, PcKey::W, PcKey::X, PcKey::Y, PcKey::Z,
    };
    key = kLetters[sdl - SDLK_a];
    return true;
  }
  for (const SdlEntry& entry : kSdlKeys) {
    if (entry.sdl == sdl) {
      key = entry.key;
      return true;
    }
  }
  return false;
}

bool IsModifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR: return true;
    default: return false;
  }
}

// Keys whose character comes in the text event: printable keys and the keypad's with Num Lock.
bool GivesText(SDL_Keycode key) {
  if (key & SDLK_SCANCODE_MASK) return key >= SDLK_KP_DIVIDE && key <= SDLK_KP_PERIOD && key != SDLK_KP_ENTER;
  return key >= 32 && key != 127;
}

}  // namespace

KeyAction MapKeyDown(SDL_Keycode key, Uint16 modifiers, SDL_Scancode scancode) {
  bool alt = modifiers & KMOD_ALT, ctrl = modifiers & KMOD_CTRL;
  // Desktops often keep PrintScreen for themselves, so a bare F12 saves the screen as well.
  if (key == SDLK_PRINTSCREEN || (key == SDLK_F12 && !(modifiers & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT))))
    return {KeyAction::Screenshot, {}};
  if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) return {KeyAction::Fullscreen, {}};
  // With Ctrl or Alt the PC went by the key's place, so the digit row of a French layout is still
  // Alt+1 to Alt+0 and a Cyrillic layout still has Ctrl+C; a Latin letter counts as the letter on
  // the key, as the PC's keyboard drivers had it. Otherwise a key is what it types.
  PcKey pcKey;
  bool latinLetter = key >= SDLK_a && key <= SDLK_z;
  if (((ctrl || alt) && !latinLetter && AtPlace(scancode, pcKey)) || ToPcKey(key, pcKey)) {
    unsigned held = (modifiers & KMOD_SHIFT ? kPcShift : 0) | (ctrl ? kPcCtrl : 0) | (alt ? kPcAlt : 0) |
                    (modifiers & KMOD_NUM ? kPcNumLock : 0);
    PcKeyResult result = LookUpPcKey(pcKey, held);
    switch (result.kind) {
      case PcKeyResult::Code: return {KeyAction::Post, result.press};
      case PcKeyResult::Text: return {KeyAction::AwaitText, {}};
      case PcKeyResult::None: return Bare();
    }
  }
  if (IsModifier(key)) return Bare();
  if (GivesText(key)) return {KeyAction::AwaitText, {}};  // a key of another layout: its text says what it is
  return Bare();                                          // Menu and the like: a press with no key
}

std::vector<TextKey> MapText(const char* utf8) {
  std::vector<TextKey> keys;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    char32_t c = *s;
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    c &= extra == 0 ? 0x7F : 0x3F >> extra;
    ++s;
    for (int i = 0; i < extra && (*s & 0xC0) == 0x80; ++i, ++s) c = c << 6 | (*s & 0x3F);
    int byte = c >= 32 ? Cp437FromUnicode(c) : -1;
    if (byte < 0)
      keys.push_back({KeyPress{}, true});
    else
      keys.push_back({KeyPress{1, {static_cast<std::uint8_t>(byte), 0}, false}, false});
  }
  return keys;
}
