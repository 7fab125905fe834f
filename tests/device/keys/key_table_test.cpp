// The PC key table: what each key gives plain and with Shift, Ctrl, Alt and Num Lock, as the BIOS had it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "device/keys/key_table.h"

namespace {

constexpr int kText = -1;  // the layout's character
constexpr int kNone = -2;  // a press without a key
constexpr int kBreak = -3;
constexpr int Ext(int scan) { return 0x100 | scan; }  // NUL and a scan code

struct TableCase {
  const char* name;
  PcKey key;
  unsigned modifiers;
  int expected;  // a character below 0x100, Ext(scan), or one of the kinds above
};

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
constexpr TableCase kTableCases[] = {
    // The cursor block: plain and Shift give the key's scan code, Ctrl and Alt their own.
    {"Left", PcKey::Left, 0, Ext(75)},
    {"ShiftLeft", PcKey::Left, kPcShift, Ext(75)},
    {"CtrlLeft", PcKey::Left, kPcCtrl, Ext(115)},
    {"AltLeft", PcKey::Left, kPcAlt, Ext(155)},
    {"CtrlRight", PcKey::Right, kPcCtrl, Ext(116)},
    {"AltRight", PcKey::Right, kPcAlt, Ext(157)},
    {"Up", PcKey::Up, 0, Ext(72)},
    {"CtrlUp", PcKey::Up, kPcCtrl, Ext(141)},
    {"AltUp", PcKey::Up, kPcAlt, Ext(152)},
    {"Down", PcKey::Down, 0, Ext(80)},
    {"CtrlDown", PcKey::Down, kPcCtrl, Ext(145)},
    {"AltDown", PcKey::Down, kPcAlt, Ext(160)},
    {"CtrlHome", PcKey::Home, kPcCtrl, Ext(119)},
    {"AltHome", PcKey::Home, kPcAlt, Ext(151)},
    {"CtrlEnd", PcKey::End, kPcCtrl, Ext(117)},
    {"CtrlPageUp", PcKey::PageUp, kPcCtrl, Ext(132)},
    {"CtrlPageDown", PcKey::PageDown, kPcCtrl, Ext(118)},
    {"AltPageDown", PcKey::PageDown, kPcAlt, Ext(161)},
    {"Insert", PcKey::Insert, 0, Ext(82)},
    {"CtrlInsert", PcKey::Insert, kPcCtrl, Ext(146)},
    {"CtrlDelete", PcKey::Delete, kPcCtrl, Ext(147)},
    {"AltDelete", PcKey::Delete, kPcAlt, Ext(163)},
    // Function keys: four sets of codes, F11 and F12 apart from the rest.
    {"F1", PcKey::F1, 0, Ext(59)},
    {"ShiftF1", PcKey::F1, kPcShift, Ext(84)},
    {"CtrlF1", PcKey::F1, kPcCtrl, Ext(94)},
    {"AltF1", PcKey::F1, kPcAlt, Ext(104)},
    {"F10", PcKey::F10, 0, Ext(68)},
    {"ShiftF10", PcKey::F10, kPcShift, Ext(93)},
    {"CtrlF10", PcKey::F10, kPcCtrl, Ext(103)},
    {"AltF10", PcKey::F10, kPcAlt, Ext(113)},
    {"F11", PcKey::F11, 0, Ext(133)},
    {"ShiftF11", PcKey::F11, kPcShift, Ext(135)},
    {"CtrlF11", PcKey::F11, kPcCtrl, Ext(137)},
    {"AltF11", PcKey::F11, kPcAlt, Ext(139)},
    {"F12", PcKey::F12, 0, Ext(134)},
    {"ShiftF12", PcKey::F12, kPcShift, Ext(136)},
    {"CtrlF12", PcKey::F12, kPcCtrl, Ext(138)},
    {"AltF12", PcKey::F12, kPcAlt, Ext(140)},
    // Alt with a letter gives the letter key's scan code, with a digit 120 onwards.
    {"AltA", PcKey::A, kPcAlt, Ext(30)},
    {"AltShiftA", PcKey::A, kPcAlt | kPcShift, Ext(30)},
    {"AltQ", PcKey::Q, kPcAlt, Ext(16)},
    {"AltM", PcKey::M, kPcAlt, Ext(50)},
    {"Alt1", PcKey::Digit1, kPcAlt, Ext(120)},
    {"Alt3", PcKey::Digit3, kPcAlt, Ext(122)},
    {"Alt0", PcKey::Digit0, kPcAlt, Ext(129)},
    {"AltMinus", PcKey::Minus, kPcAlt, Ext(130)},
    {"AltEquals", PcKey::Equals, kPcAlt, Ext(131)},
    {"AltEscape", PcKey::Escape, kPcAlt, Ext(1)},
    {"AltBackspace", PcKey::Backspace, kPcAlt, Ext(14)},
    {"AltEnter", PcKey::Enter, kPcAlt, Ext(28)},
    {"AltSemicolon", PcKey::Semicolon, kPcAlt, Ext(39)},
    {"AltSlash", PcKey::Slash, kPcAlt, Ext(53)},
    {"AltSpaceIsASpace", PcKey::Space, kPcAlt, ' '},
    // Alt comes before Ctrl, Ctrl before Shift.
    {"CtrlAltLeft", PcKey::Left, kPcCtrl | kPcAlt, Ext(155)},
    {"CtrlShiftF1", PcKey::F1, kPcCtrl | kPcShift, Ext(94)},
    // Ctrl with a letter or a few symbols: the control characters.
    {"CtrlA", PcKey::A, kPcCtrl, 1},
    {"CtrlC", PcKey::C, kPcCtrl, 3},
    {"CtrlShiftZ", PcKey::Z, kPcCtrl | kPcShift, 26},
    {"Ctrl2IsNul", PcKey::Digit2, kPcCtrl, Ext(3)},
    {"Ctrl6", PcKey::Digit6, kPcCtrl, 30},
    {"CtrlMinus", PcKey::Minus, kPcCtrl, 31},
    {"CtrlLeftBracket", PcKey::LeftBracket, kPcCtrl, 27},
    {"CtrlBackslash", PcKey::Backslash, kPcCtrl, 28},
    {"CtrlRightBracket", PcKey::RightBracket, kPcCtrl, 29},
    {"Ctrl3GivesNothing", PcKey::Digit3, kPcCtrl, kNone},
    {"CtrlCommaGivesNothing", PcKey::Comma, kPcCtrl, kNone},
    // Enter, Backspace, Tab, Escape and Space.
    {"Enter", PcKey::Enter, 0, 13},
    {"ShiftEnter", PcKey::Enter, kPcShift, 13},
    {"CtrlEnter", PcKey::Enter, kPcCtrl, 10},
    {"Backspace", PcKey::Backspace, 0, 8},
    {"CtrlBackspace", PcKey::Backspace, kPcCtrl, 127},
    {"Tab", PcKey::Tab, 0, 9},
    {"ShiftTab", PcKey::Tab, kPcShift, Ext(15)},
    {"CtrlTab", PcKey::Tab, kPcCtrl, Ext(148)},
    {"AltTab", PcKey::Tab, kPcAlt, Ext(165)},
    {"Escape", PcKey::Escape, 0, 27},
    {"CtrlEscape", PcKey::Escape, kPcCtrl, 27},
    {"SpaceIsText", PcKey::Space, 0, kText},
    {"CtrlSpace", PcKey::Space, kPcCtrl, ' '},
    // Character keys type what the layout says; Ctrl with Alt on them is AltGr.
    {"LetterIsText", PcKey::A, 0, kText},
    {"ShiftedDigitIsText", PcKey::Digit1, kPcShift, kText},
    {"AltGrIsText", PcKey::Q, kPcCtrl | kPcAlt, kText},
    // The keypad: Num Lock and Shift choose between its digits and its cursor keys.
    {"KeypadUpWithoutNumLock", PcKey::Keypad8, 0, Ext(72)},
    {"KeypadDigitWithNumLock", PcKey::Keypad8, kPcNumLock, kText},
    {"KeypadDigitWithShift", PcKey::Keypad8, kPcShift, kText},
    {"KeypadUpWithNumLockAndShift", PcKey::Keypad8, kPcNumLock | kPcShift, Ext(72)},
    {"CtrlKeypadLeft", PcKey::Keypad4, kPcCtrl, Ext(115)},
    {"CtrlKeypadLeftWithNumLock", PcKey::Keypad4, kPcCtrl | kPcNumLock, Ext(115)},
    {"KeypadFiveWithoutNumLockGivesNothing", PcKey::Keypad5, 0, kNone},
    {"CtrlKeypadFive", PcKey::Keypad5, kPcCtrl, Ext(143)},
    {"AltKeypadDigitGivesNothing", PcKey::Keypad8, kPcAlt, kNone},
    {"KeypadDelete", PcKey::KeypadPeriod, 0, Ext(83)},
    {"KeypadEnter", PcKey::KeypadEnter, 0, 13},
    {"CtrlKeypadEnter", PcKey::KeypadEnter, kPcCtrl, 10},
    {"AltKeypadEnter", PcKey::KeypadEnter, kPcAlt, Ext(166)},
    {"CtrlKeypadSlash", PcKey::KeypadSlash, kPcCtrl, Ext(149)},
    {"AltKeypadStar", PcKey::KeypadStar, kPcAlt, Ext(55)},
    {"CtrlKeypadMinus", PcKey::KeypadMinus, kPcCtrl, Ext(142)},
    {"AltKeypadPlus", PcKey::KeypadPlus, kPcAlt, Ext(78)},
    // Break is Ctrl with Pause or Scroll Lock; either alone is a press without a key.
    {"CtrlPauseIsBreak", PcKey::Pause, kPcCtrl, kBreak},
    {"CtrlScrollLockIsBreak", PcKey::ScrollLock, kPcCtrl, kBreak},
    {"PauseAloneGivesNothing", PcKey::Pause, 0, kNone},
    {"AltPauseGivesNothing", PcKey::Pause, kPcAlt, kNone},
};
// clang-format on

std::string Describe(const PcKeyResult& result) {
  switch (result.kind) {
    case PcKeyResult::Text: return "the layout's character";
    case PcKeyResult::None: return "a press without a key";
    case PcKeyResult::Code: break;
  }
  if (result.press.isBreak) return "Ctrl+Break";
  if (result.press.length == 1) return "character " + std::to_string(result.press.bytes[0]);
  if (result.press.length == 2 && result.press.bytes[0] == 0) return "0," + std::to_string(result.press.bytes[1]);
  return "a malformed code";
}

std::string Describe(int expected) {
  if (expected == kText) return "the layout's character";
  if (expected == kNone) return "a press without a key";
  if (expected == kBreak) return "Ctrl+Break";
  if (expected & 0x100) return "0," + std::to_string(expected & 0xFF);
  return "character " + std::to_string(expected);
}

class KeyTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(KeyTableTest, GivesTheBiosCode) {
  const TableCase& c = GetParam();
  EXPECT_EQ(Describe(LookUpPcKey(c.key, c.modifiers)), Describe(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest, testing::ValuesIn(kTableCases),
                         [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// Every key has a name a script can use, and the name leads back to that key.
TEST(KeyTableNames, FindKeysByNameInAnyCase) {
  struct Case {
    const char* name;
    PcKey key;
  } cases[] = {
      {"Left", PcKey::Left},     {"pgup", PcKey::PageUp},   {"F11", PcKey::F11},     {"a", PcKey::A},
      {"3", PcKey::Digit3},      {"ESC", PcKey::Escape},    {"KP8", PcKey::Keypad8}, {"\\", PcKey::Backslash},
      {"Escape", PcKey::Escape}, {"escape", PcKey::Escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcKey key = PcKey::Pause;
    ASSERT_TRUE(FindPcKey(c.name, key));
    EXPECT_EQ(key, c.key);
  }
  PcKey key;
  EXPECT_FALSE(FindPcKey("Ctrl", key));
  EXPECT_FALSE(FindPcKey("", key));
  EXPECT_FALSE(FindPcKey(std::string_view("KP1\0x", 5), key)) << "a name with a NUL inside is no key's";
  EXPECT_FALSE(FindPcKey("Ente", key));
}

// A name that is no key's hints at the one it most likely means: another program's name for the key,
// or a table name with one slip; a word that looks like none gets no hint.
TEST(KeyTableNames, HintAtTheNameMeant) {
  const std::pair<const char*, const char*> cases[] = {
      {"Return", "Enter"}, {"pageup", "PgUp"},   {"ArrowLeft", "Left"}, {"Lfet", "Left"},   {"Entr", "Enter"},
      {"Enterr", "Enter"}, {"Escpae", "Escape"}, {"Hone", "Home"},      {"Bogus", nullptr}, {"Lef", "Left"},
      {"xy", nullptr},     {"Esc", nullptr},     {"", nullptr},
  };
  for (auto [name, hint] : cases) {
    SCOPED_TRACE(name);
    const char* given = PcKeyNameHint(name);
    EXPECT_EQ(given ? std::string(given) : "(none)", hint ? std::string(hint) : "(none)");
  }
}

// The browser's code of every key finds that key again, and every key's names are there.
TEST(KeyTableNames, EveryKeyHasItsNames) {
  for (const PcKeyNames& names : AllPcKeyNames()) {
    SCOPED_TRACE(names.name);
    EXPECT_NE(*names.x11, '\0');
    PcKey key = PcKey::Escape;
    ASSERT_TRUE(FindPcKeyByWebCode(names.web, key)) << names.web;
    EXPECT_EQ(key, names.key);
    ASSERT_TRUE(FindPcKey(names.name, key));
    EXPECT_EQ(key, names.key);
  }
  EXPECT_EQ(AllPcKeyNames().size(), static_cast<std::size_t>(PcKey::ScrollLock) + 1) << "a key without a row";
}

// No key gives a malformed code: a character, or NUL and a scan code, and only Ctrl gives a break.
TEST(KeyTableShape, EveryKeyInEveryStateGivesAWellFormedCode) {
  for (int k = 0; k <= static_cast<int>(PcKey::ScrollLock); ++k) {
    for (unsigned held = 0; held < 16; ++held) {
      PcKeyResult result = LookUpPcKey(static_cast<PcKey>(k), held);
      SCOPED_TRACE(testing::Message() << "key " << k << ", modifiers " << held);
      if (result.kind != PcKeyResult::Code) continue;
      if (result.press.isBreak) {
        EXPECT_TRUE(held & kPcCtrl);
        EXPECT_EQ(result.press.length, 0);
      } else if (result.press.length == 2) {
        EXPECT_EQ(result.press.bytes[0], 0);
        EXPECT_NE(result.press.bytes[1], 0);
      } else {
        ASSERT_EQ(result.press.length, 1);
        EXPECT_NE(result.press.bytes[0], 0);
      }
    }
  }
}

}  // namespace
