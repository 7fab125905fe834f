// The keyboard as the PC saw it: SDL keys to characters and to NUL plus scan code.
#include "device/sdl/key_map.h"

#include "device/codepage.h"

namespace {

KeyAction Char(std::uint8_t c) { return {KeyAction::Post, KeyPress{1, {c, 0}, false}}; }
KeyAction Extended(std::uint8_t scan) { return {KeyAction::Post, KeyPress{2, {0, scan}, false}}; }
KeyAction Bare() { return {KeyAction::Post, KeyPress{}}; }

struct ExtendedEntry {
  SDL_Keycode key;
  std::uint8_t scan;
};

constexpr ExtendedEntry kExtended[] = {
    {SDLK_UP, 72},     {SDLK_LEFT, 75},     {SDLK_RIGHT, 77},  {SDLK_DOWN, 80},   {SDLK_HOME, 71}, {SDLK_END, 79},
    {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83}, {SDLK_F1, 59},   {SDLK_F2, 60},
    {SDLK_F3, 61},     {SDLK_F4, 62},       {SDLK_F5, 63},     {SDLK_F6, 64},     {SDLK_F7, 65},   {SDLK_F8, 66},
    {SDLK_F9, 67},     {SDLK_F10, 68},      {SDLK_F11, 133},   {SDLK_F12, 134},
};

// The keypad without Num Lock is the cursor block.
constexpr ExtendedEntry kKeypad[] = {
    {SDLK_KP_8, 72}, {SDLK_KP_4, 75}, {SDLK_KP_6, 77}, {SDLK_KP_2, 80}, {SDLK_KP_7, 71},
    {SDLK_KP_1, 79}, {SDLK_KP_9, 73}, {SDLK_KP_3, 81}, {SDLK_KP_0, 82}, {SDLK_KP_PERIOD, 83},
};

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

KeyAction MapKeyDown(SDL_Keycode key, Uint16 modifiers) {
  bool ctrl = modifiers & KMOD_CTRL, alt = modifiers & KMOD_ALT, shift = modifiers & KMOD_SHIFT;
  if (ctrl && (key == SDLK_PAUSE || key == SDLK_SCROLLLOCK)) return {KeyAction::Post, KeyPress{0, {0, 0}, true}};
  if (key == SDLK_PRINTSCREEN) return {KeyAction::Screenshot, {}};
  if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) return {KeyAction::Fullscreen, {}};
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Char(13);
    case SDLK_ESCAPE: return Char(27);
    case SDLK_BACKSPACE: return Char(8);
    case SDLK_TAB: return shift ? Extended(15) : Char(9);
    default: break;
  }
  for (const ExtendedEntry& entry : kExtended)
    if (entry.key == key) return Extended(entry.scan);
  if (!(modifiers & KMOD_NUM))
    for (const ExtendedEntry& entry : kKeypad)
      if (entry.key == key) return Extended(entry.scan);
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) return Char(static_cast<std::uint8_t>(key - SDLK_a + 1));
  if (IsModifier(key)) return Bare();
  if (GivesText(key)) return {KeyAction::AwaitText, {}};
  return Bare();  // Pause, Menu and the like: a press with no key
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
    if (byte < 0) keys.push_back({KeyPress{}, true});
    else keys.push_back({KeyPress{1, {static_cast<std::uint8_t>(byte), 0}, false}, false});
  }
  return keys;
}
