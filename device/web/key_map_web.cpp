// The page's keyboard: browser key codes to the PC keys of the key table, typed characters to code page 437.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/web/key_map_web.h"

#include "device/keys/codepage.h"
#include "device/keys/key_table.h"

namespace {

// The one Unicode character `text` holds (UTF-8), or -1 for none or several: key names such as
// "Dead" or "Unidentified" are words.
long SingleCharacter(std::string_view text) {
  if (text.empty()) return -1;
  auto c = static_cast<unsigned char>(text[0]);
  std::size_t extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  if (text.size() != extra + 1) return -1;
  long value = extra == 0 ? c : c & (0x3F >> extra);
  for (std::size_t i = 1; i <= extra; ++i) {
    auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return -1;
    value = value << 6 | (next & 0x3F);
  }
  return value;
}

bool ToPcKey(const WebKeyEvent& event, PcKey& key) {
  // Letters by what the layout prints on the key, as in the window; the rest by their place.
  long typed = SingleCharacter(event.key);
  if ((typed >= 'a' && typed <= 'z') || (typed >= 'A' && typed <= 'Z')) {
    static constexpr PcKey kLetters[] = {
        PcKey::A, PcKey::B, PcKey::C, PcKey::D, PcKey::E, PcKey::F, PcKey::G, PcKey::H, PcKey::I,
        PcKey::J, PcKey::K, PcKey::L, PcKey::M, PcKey::N, PcKey::O, PcKey::P, PcKey::Q, PcKey::R,
        PcKey::S, PcKey::T, PcKey::U, PcKey::V, PcKey::W, PcKey::X, PcKey::Y, PcKey::Z,
    };
    key = kLetters[(typed | 0x20) - 'a'];
    return true;
  }
  // The key table names each key's code; the key left of Z on non-US keyboards is one more backslash.
  if (event.code == "IntlBackslash") {
    key = PcKey::Backslash;
    return true;
  }
  return FindPcKeyByWebCode(event.code, key);
}

WebKeyAction Typed(std::string_view text) {
  long c = SingleCharacter(text);
  if (c < 0) return {};  // a dead key or a composed word: a press without a key, as a text that never came
  int byte = c >= 32 ? Cp437FromUnicode(static_cast<char32_t>(c)) : -1;
  if (byte < 0) return {WebKeyAction::Post, KeyPress{}, true};
  return {WebKeyAction::Post, KeyPress{1, {static_cast<std::uint8_t>(byte), 0}, false}};
}

}  // namespace

WebKeyAction MapWebKey(const WebKeyEvent& event) {
  // F12 as well as PrintScreen: many systems keep PrintScreen for themselves before the page sees it.
  if (event.code == "PrintScreen" || event.code == "F12") return {WebKeyAction::Screenshot, {}};
  if (event.alt && (event.code == "Enter" || event.code == "NumpadEnter")) return {WebKeyAction::Fullscreen, {}};
  PcKey pcKey;
  if (ToPcKey(event, pcKey)) {
    unsigned held = (event.shift ? kPcShift : 0) | (event.ctrl ? kPcCtrl : 0) | (event.alt ? kPcAlt : 0) |
                    (event.numLock ? kPcNumLock : 0);
    PcKeyResult result = LookUpPcKey(pcKey, held);
    switch (result.kind) {
      case PcKeyResult::Code: return {WebKeyAction::Post, result.press};
      case PcKeyResult::Text: return Typed(event.key);
      case PcKeyResult::None: return {};
    }
  }
  // A key of another layout types what it says; modifiers alone, Menu and the like give no key.
  if (event.ctrl == event.alt) return Typed(event.key);
  return {};
}
