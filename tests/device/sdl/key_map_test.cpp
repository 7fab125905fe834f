// The window's key table: SDL keys and text to the codes the game reads, checked without a display.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "device/sdl/key_map.h"

namespace {

// Tables of expected results are run through MapKeyDown and MapText. Each KeyCase row holds a
// keycode and modifier mask, then the action kind, byte count, two bytes and break flag that must
// come back; KeyDownTest runs one test per row. Two plain tests loop over tables of their own, one
// adding a scancode to the call, the other passing UTF-8 strings. The halves meet at AwaitText:
// such an action carries no bytes, because the character comes from the text that follows. The
// tests share no state, so they can run in any order.
struct KeyCase {
  const char* name;
  SDL_Keycode key;
  Uint16 modifiers;
  // Post alone does not mean that a code was produced: bare presses such as Shift are Post with
  // length 0, so kind and length have to be read together.
  KeyAction::Kind kind;
  std::uint8_t length;
  // With length 1 this byte is the whole code, as 13 for Enter. With length 2 it is 0 and the
  // second byte tells the key, as 0, 72 for Up. With length 0 both are 0.
  std::uint8_t first;
  std::uint8_t second;
  // Ctrl+Pause and Pause alone both give Post with length 0; only this flag tells them apart.
  bool isBreak;
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

// The modifier mask includes lock states, so keypad 8 needs several rows: 0, 72 without Num Lock,
// text with it, 0, 72 again when Shift is added, and 0, 141 with Ctrl. Ctrl with a letter gives
// its place in the alphabet: A is 1, C is 3, Z is 26. Right Alt by itself acts as Alt (AltF1 gives
// 104), but left Ctrl and right Alt together are AltGr, and the letter waits for its text. A new
// row needs a unique name of letters, digits and underscores, since it becomes part of a test
// name.
constexpr KeyCase kKeyCases[] = {
    {"Enter", SDLK_RETURN, KMOD_NONE, KeyAction::Post, 1, 13, 0, false},
    {"KeypadEnter", SDLK_KP_ENTER, KMOD_NUM, KeyAction::Post, 1, 13, 0, false},
    {"Escape", SDLK_ESCAPE, KMOD_NONE, KeyAction::Post, 1, 27, 0, false},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, KeyAction::Post, 1, 8, 0, false},
    {"Tab", SDLK_TAB, KMOD_NONE, KeyAction::Post, 1, 9, 0, false},
    {"Up", SDLK_UP, KMOD_NONE, KeyAction::Post, 2, 0, 72, false},
    {"Left", SDLK_LEFT, KMOD_NONE, KeyAction::Post, 2, 0, 75, false},
    {"Right", SDLK_RIGHT, KMOD_NONE, KeyAction::Post, 2, 0, 77, false},
    {"DownWithShift", SDLK_DOWN, KMOD_LSHIFT, KeyAction::Post, 2, 0, 80, false},
    {"Home", SDLK_HOME, KMOD_NONE, KeyAction::Post, 2, 0, 71, false},
    {"End", SDLK_END, KMOD_NONE, KeyAction::Post, 2, 0, 79, false},
    {"PageUp", SDLK_PAGEUP, KMOD_NONE, KeyAction::Post, 2, 0, 73, false},
    {"PageDown", SDLK_PAGEDOWN, KMOD_NONE, KeyAction::Post, 2, 0, 81, false},
    {"Insert", SDLK_INSERT, KMOD_NONE, KeyAction::Post, 2, 0, 82, false},
    {"Delete", SDLK_DELETE, KMOD_NONE, KeyAction::Post, 2, 0, 83, false},
    {"F1", SDLK_F1, KMOD_NONE, KeyAction::Post, 2, 0, 59, false},
    {"F10", SDLK_F10, KMOD_NONE, KeyAction::Post, 2, 0, 68, false},
    {"F11", SDLK_F11, KMOD_NONE, KeyAction::Post, 2, 0, 133, false},
    {"F12IsAScreenshot", SDLK_F12, KMOD_NONE, KeyAction::Screenshot, 0, 0, 0, false},
    {"F12WithNumLockIsAScreenshot", SDLK_F12, KMOD_NUM, KeyAction::Screenshot, 0, 0, 0, false},
    {"KeypadUpWithoutNumLock", SDLK_KP_8, KMOD_NONE, KeyAction::Post, 2, 0, 72, false},
    {"KeypadDigitWithNumLock", SDLK_KP_8, KMOD_NUM, KeyAction::AwaitText, 0, 0, 0, false},
    {"CtrlA", SDLK_a, KMOD_LCTRL, KeyAction::Post, 1, 1, 0, false},
    {"CtrlC", SDLK_c, KMOD_RCTRL, KeyAction::Post, 1, 3, 0, false},
    {"CtrlZ", SDLK_z, KMOD_LCTRL, KeyAction::Post, 1, 26, 0, false},
    {"CtrlPauseIsBreak", SDLK_PAUSE, KMOD_LCTRL, KeyAction::Post, 0, 0, 0, true},
    {"CtrlScrollLockIsBreak", SDLK_SCROLLLOCK, KMOD_RCTRL, KeyAction::Post, 0, 0, 0, true},
    {"PauseAloneIsABarePress", SDLK_PAUSE, KMOD_NONE, KeyAction::Post, 0, 0, 0, false},
    {"ShiftAloneIsABarePress", SDLK_LSHIFT, KMOD_LSHIFT, KeyAction::Post, 0, 0, 0, false},
    {"CtrlAloneIsABarePress", SDLK_RCTRL, KMOD_RCTRL, KeyAction::Post, 0, 0, 0, false},
    {"AltAloneIsABarePress", SDLK_LALT, KMOD_LALT, KeyAction::Post, 0, 0, 0, false},
    {"LetterWaitsForItsText", SDLK_a, KMOD_NONE, KeyAction::AwaitText, 0, 0, 0, false},
    {"ShiftedDigitWaitsForItsText", SDLK_1, KMOD_LSHIFT, KeyAction::AwaitText, 0, 0, 0, false},
    {"SpaceWaitsForItsText", SDLK_SPACE, KMOD_NONE, KeyAction::AwaitText, 0, 0, 0, false},
    {"LayoutLetterWaitsForItsText", 0xE9, KMOD_NONE, KeyAction::AwaitText, 0, 0, 0, false},
    // Modifiers with keys: the PC's codes, through the shared key table.
    {"CtrlLeft", SDLK_LEFT, KMOD_LCTRL, KeyAction::Post, 2, 0, 115, false},
    {"AltLeft", SDLK_LEFT, KMOD_LALT, KeyAction::Post, 2, 0, 155, false},
    {"CtrlUp", SDLK_UP, KMOD_RCTRL, KeyAction::Post, 2, 0, 141, false},
    {"ShiftF1", SDLK_F1, KMOD_RSHIFT, KeyAction::Post, 2, 0, 84, false},
    {"CtrlF1", SDLK_F1, KMOD_LCTRL, KeyAction::Post, 2, 0, 94, false},
    {"AltF1", SDLK_F1, KMOD_RALT, KeyAction::Post, 2, 0, 104, false},
    {"ShiftF12", SDLK_F12, KMOD_LSHIFT, KeyAction::Post, 2, 0, 136, false},
    {"CtrlF12", SDLK_F12, KMOD_RCTRL, KeyAction::Post, 2, 0, 138, false},
    {"AltF12", SDLK_F12, KMOD_LALT, KeyAction::Post, 2, 0, 140, false},
    {"AltA", SDLK_a, KMOD_LALT, KeyAction::Post, 2, 0, 30, false},
    {"AltShiftA", SDLK_a, KMOD_LALT | KMOD_LSHIFT, KeyAction::Post, 2, 0, 30, false},
    {"Alt3", SDLK_3, KMOD_LALT, KeyAction::Post, 2, 0, 122, false},
    {"CtrlEnter", SDLK_RETURN, KMOD_LCTRL, KeyAction::Post, 1, 10, 0, false},
    {"CtrlBackspace", SDLK_BACKSPACE, KMOD_LCTRL, KeyAction::Post, 1, 127, 0, false},
    {"CtrlTab", SDLK_TAB, KMOD_LCTRL, KeyAction::Post, 2, 0, 148, false},
    {"ShiftTab", SDLK_TAB, KMOD_LSHIFT, KeyAction::Post, 2, 0, 15, false},
    {"Ctrl1IsABarePress", SDLK_1, KMOD_LCTRL, KeyAction::Post, 0, 0, 0, false},
    {"Ctrl2IsNul", SDLK_2, KMOD_LCTRL, KeyAction::Post, 2, 0, 3, false},
    {"KeypadUpWithNumLockAndShift", SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, KeyAction::Post, 2, 0, 72, false},
    {"CtrlKeypadUp", SDLK_KP_8, KMOD_NUM | KMOD_LCTRL, KeyAction::Post, 2, 0, 141, false},
    {"AltGrLetterWaitsForItsText", SDLK_q, KMOD_LCTRL | KMOD_RALT, KeyAction::AwaitText, 0, 0, 0, false},
    {"ModeShiftLetterWaitsForItsText", SDLK_q, KMOD_MODE, KeyAction::AwaitText, 0, 0, 0, false},
    {"AltLayoutLetterWaitsForItsText", 0xE9, KMOD_LALT, KeyAction::AwaitText, 0, 0, 0, false},
    {"AltKeypadEnterIsFullscreen", SDLK_KP_ENTER, KMOD_RALT, KeyAction::Fullscreen, 0, 0, 0, false},
    {"MenuIsABarePress", SDLK_APPLICATION, KMOD_NONE, KeyAction::Post, 0, 0, 0, false},
    {"AltEnterIsFullscreen", SDLK_RETURN, KMOD_LALT, KeyAction::Fullscreen, 0, 0, 0, false},
    {"PrintScreenIsNotAKey", SDLK_PRINTSCREEN, KMOD_NONE, KeyAction::Screenshot, 0, 0, 0, false},
};

// Keys of other layouts: with Ctrl or Alt a key counts by its place on the keyboard, except a Latin
// letter, which counts as the letter on it; without them its text says what it is.
TEST(KeyDownPlaces, OtherLayoutsWithCtrlOrAltGoByPlace) {
  // The keycode is what the layout puts on the key, the scancode is where the key sits. In
  // FrenchCtrlAIsTheLetterA the two disagree: the letter wins and gives 1, where the place Q would
  // give 17. In CyrillicCtrlC the keycode 0x441 is no Latin letter, so the place C decides and
  // gives 3.
  struct Case {
    const char* name;
    SDL_Keycode key;
    Uint16 modifiers;
    SDL_Scancode scancode;
    KeyAction::Kind kind;
    std::uint8_t length, first, second;
  } cases[] = {
      {"FrenchAlt1", SDLK_AMPERSAND, KMOD_LALT, SDL_SCANCODE_1, KeyAction::Post, 2, 0, 120},
      {"FrenchAlt4IsNotTheQuoteKey", SDLK_QUOTE, KMOD_LALT, SDL_SCANCODE_4, KeyAction::Post, 2, 0, 123},
      {"FrenchCtrl6", SDLK_MINUS, KMOD_LCTRL, SDL_SCANCODE_6, KeyAction::Post, 1, 30, 0},
      {"FrenchPlain1IsText", SDLK_AMPERSAND, KMOD_NONE, SDL_SCANCODE_1, KeyAction::AwaitText, 0, 0, 0},
      {"FrenchCtrlAIsTheLetterA", SDLK_a, KMOD_LCTRL, SDL_SCANCODE_Q, KeyAction::Post, 1, 1, 0},
      {"GermanAltZIsTheLetterZ", SDLK_z, KMOD_LALT, SDL_SCANCODE_Y, KeyAction::Post, 2, 0, 44},
      {"CyrillicCtrlC", 0x441, KMOD_LCTRL, SDL_SCANCODE_C, KeyAction::Post, 1, 3, 0},
      {"CyrillicAltF", 0x430, KMOD_RALT, SDL_SCANCODE_F, KeyAction::Post, 2, 0, 33},
      {"CyrillicPlainIsText", 0x441, KMOD_NONE, SDL_SCANCODE_C, KeyAction::AwaitText, 0, 0, 0},
      {"AltGrOnAnotherLayoutIsText", 0xE9, KMOD_LCTRL | KMOD_RALT, SDL_SCANCODE_2, KeyAction::AwaitText, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The checks below are shared by all rows, so a failure needs the row's name to be traced
    // back.
    SCOPED_TRACE(c.name);
    KeyAction action = MapKeyDown(c.key, c.modifiers, c.scancode);
    // EXPECT rather than ASSERT lets the remaining checks and rows run after a mismatch.
    EXPECT_EQ(action.kind, c.kind);
    EXPECT_EQ(action.press.length, c.length);
    // Both bytes are compared whatever the length, so bytes beyond the length must be 0, not
    // leftovers.
    EXPECT_EQ(action.press.bytes[0], c.first);
    EXPECT_EQ(action.press.bytes[1], c.second);
  }
}

// The fixture holds nothing; it only ties the test body to the rows given at the instantiation
// below.
class KeyDownTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDownTest, GivesThePcCode) {
  const KeyCase& c = GetParam();
  // No scancode is passed here, so MapKeyDown must stay callable with two arguments.
  KeyAction action = MapKeyDown(c.key, c.modifiers);
  EXPECT_EQ(action.kind, c.kind);
  EXPECT_EQ(action.press.length, c.length);
  EXPECT_EQ(action.press.bytes[0], c.first);
  EXPECT_EQ(action.press.bytes[1], c.second);
  EXPECT_EQ(action.press.isBreak, c.isBreak);
}

// The row's name replaces the default index, giving names like
// Keys/KeyDownTest.GivesThePcCode/CtrlA that can be filtered for.
INSTANTIATE_TEST_SUITE_P(Keys, KeyDownTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Text events carry the characters: code page 437 bytes, one press each; a character the
// code page lacks is still a press, with no key.
TEST(KeyText, MapsCharactersToCodePageBytes) {
  // Expected bytes are ints so that -1 stands apart from every byte value. In the last row the
  // literal is split before the b because b is a hex digit and would otherwise be read as part of
  // the \xA9 escape. Its four UTF-8 bytes must give three keys.
  struct Case {
    const char* utf8;
    std::vector<int> bytes;  // -1: a press with no key
  } cases[] = {
      {"a", {'a'}},
      {"Z", {'Z'}},
      {" ", {' '}},
      {"~", {'~'}},
      {"\xC3\xA9", {0x82}},        // é
      {"\xC3\x9F", {0xE1}},        // ß
      {"\xE2\x96\x91", {0xB0}},    // light shade
      {"\xE2\x82\xAC", {-1}},      // the euro sign is not in the code page
      {"\xF0\x9F\x98\x80", {-1}},  // nor are emoji
      {"a\xC3\xA9"
       "b",
       {'a', 0x82, 'b'}},  // a composed string gives one key per character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::vector<TextKey> keys = MapText(c.utf8);
    // This has to stop the test on a mismatch: the loop indexes c.bytes by the position in keys,
    // and a longer result would read past its end.
    ASSERT_EQ(keys.size(), c.bytes.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (c.bytes[i] < 0) {
        EXPECT_TRUE(keys[i].lacking);
        // A character without a code page byte still takes its place in the list, as a press of
        // length 0, so the keys after it keep their order.
        EXPECT_EQ(keys[i].press.length, 0);
      } else {
        EXPECT_FALSE(keys[i].lacking);
        EXPECT_EQ(keys[i].press.length, 1);
        // The expected value is an int, so bytes above 127 must read as positive: é has to compare
        // as 130, not -126.
        EXPECT_EQ(keys[i].press.bytes[0], c.bytes[i]);
      }
      EXPECT_FALSE(keys[i].press.isBreak);
    }
  }
}

}  // namespace
