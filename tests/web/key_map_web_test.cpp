// The page's key map: browser key events to the codes the game reads, the same as the window's for the same keys.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "device/web/key_map_web.h"

namespace {

// Checks MapWebKey against a table of browser key events, one test run per row. Each row builds
// its event with Key and states the action it must give: a press to post, a screenshot or a switch
// to fullscreen. An event already carries the character its key prints, so a letter gives its byte
// at once here, with no later text to wait for. A row's name labels both its test and its failure
// messages.
struct WebKeyCase {
  const char* name;
  WebKeyEvent event;
  WebKeyAction::Kind kind;
  // Counts the bytes in the press: 1 for a plain character, 2 for a zero byte followed by a code,
  // as Shift+Tab gives 0, 15, and 0 for a press that carries no key, as Shift alone does.
  std::uint8_t length;
  std::uint8_t first;
  std::uint8_t second;
  // Tells Ctrl+Pause from Pause alone: both give a press of length 0, and only this flag differs.
  bool isBreak = false;
  // Set for a character that has no byte to give, such as the euro sign. A dead key also gives
  // length 0 but leaves this false.
  bool lacking = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WebKeyCase.
void PrintTo(const WebKeyCase& c, std::ostream* out) { *out << c.name; }

// Modifiers go by position, so a row that needs a later one spells out those before it:
// KeypadDigit passes three false values to reach numLock. AltGr is written as ctrl and alt
// together, and then the printed character counts: KeyQ with "@" gives '@', not an Alt code.
constexpr WebKeyEvent Key(const char* code, const char* key, bool shift = false, bool ctrl = false, bool alt = false,
                          bool numLock = false) {
  return WebKeyEvent{code, key, shift, ctrl, alt, numLock};
}

// clang-format off
const WebKeyCase kWebKeyCases[] = {
    {"Enter",              Key("Enter", "Enter"),                          WebKeyAction::Post, 1, 13, 0},
    {"KeypadEnter",        Key("NumpadEnter", "Enter"),                    WebKeyAction::Post, 1, 13, 0},
    {"Escape",             Key("Escape", "Escape"),                        WebKeyAction::Post, 1, 27, 0},
    {"Backspace",          Key("Backspace", "Backspace"),                  WebKeyAction::Post, 1, 8, 0},
    {"Tab",                Key("Tab", "Tab"),                              WebKeyAction::Post, 1, 9, 0},
    {"ShiftTab",           Key("Tab", "Tab", true),                        WebKeyAction::Post, 2, 0, 15},
    {"Up",                 Key("ArrowUp", "ArrowUp"),                      WebKeyAction::Post, 2, 0, 72},
    {"Left",               Key("ArrowLeft", "ArrowLeft"),                  WebKeyAction::Post, 2, 0, 75},
    {"Right",              Key("ArrowRight", "ArrowRight"),                WebKeyAction::Post, 2, 0, 77},
    {"DownWithShift",      Key("ArrowDown", "ArrowDown", true),            WebKeyAction::Post, 2, 0, 80},
    {"CtrlLeft",           Key("ArrowLeft", "ArrowLeft", false, true),     WebKeyAction::Post, 2, 0, 115},
    {"PageDown",           Key("PageDown", "PageDown"),                    WebKeyAction::Post, 2, 0, 81},
    {"Delete",             Key("Delete", "Delete"),                        WebKeyAction::Post, 2, 0, 83},
    {"F1",                 Key("F1", "F1"),                                WebKeyAction::Post, 2, 0, 59},
    {"F11",                Key("F11", "F11"),                              WebKeyAction::Post, 2, 0, 133},
    {"ShiftF1",            Key("F1", "F1", true),                          WebKeyAction::Post, 2, 0, 84},
    {"KeypadUpNoNumLock",  Key("Numpad8", "ArrowUp"),                      WebKeyAction::Post, 2, 0, 72},
    {"KeypadDigit",        Key("Numpad8", "8", false, false, false, true), WebKeyAction::Post, 1, '8', 0},
    {"KeypadFiveNoNumLock", Key("Numpad5", "Clear"),                       WebKeyAction::Post, 0, 0, 0},
    {"Letter",             Key("KeyA", "a"),                               WebKeyAction::Post, 1, 'a', 0},
    {"ShiftLetter",        Key("KeyA", "A", true),                         WebKeyAction::Post, 1, 'A', 0},
    // Letters go by what the layout prints: a French A sits where the US Q is.
    {"CtrlLetterByLayout", Key("KeyQ", "a", false, true),                  WebKeyAction::Post, 1, 1, 0},
    {"CtrlLetter",         Key("KeyC", "c", false, true),                  WebKeyAction::Post, 1, 3, 0},
    {"AltLetter",          Key("KeyX", "x", false, false, true),           WebKeyAction::Post, 2, 0, 45},
    {"Space",              Key("Space", " "),                              WebKeyAction::Post, 1, 32, 0},
    {"ShiftDigit",         Key("Digit1", "!", true),                       WebKeyAction::Post, 1, '!', 0},
    {"Cp437Character",     Key("Quote", "\xc3\xa9"),                        WebKeyAction::Post, 1, 0x82, 0},
    {"AltGrCharacter",     Key("KeyQ", "@", false, true, true),            WebKeyAction::Post, 1, '@', 0},
    {"OtherLayoutKey",     Key("IntlRo", "\xc3\xbc"),                       WebKeyAction::Post, 1, 0x81, 0},
    {"LackedCharacter",    Key("KeyE", "\xe2\x82\xac", false, true, true),  WebKeyAction::Post, 0, 0, 0, false, true},
    {"DeadKey",            Key("BracketLeft", "Dead"),                     WebKeyAction::Post, 0, 0, 0},
    {"ShiftAlone",         Key("ShiftLeft", "Shift", true),                WebKeyAction::Post, 0, 0, 0},
    {"ContextMenu",        Key("ContextMenu", "ContextMenu"),              WebKeyAction::Post, 0, 0, 0},
    {"PauseAlone",         Key("Pause", "Pause"),                          WebKeyAction::Post, 0, 0, 0},
    {"CtrlPause",          Key("Pause", "Cancel", false, true),            WebKeyAction::Post, 0, 0, 0, true},
    {"CtrlScrollLock",     Key("ScrollLock", "ScrollLock", false, true),   WebKeyAction::Post, 0, 0, 0, true},
    {"PrintScreen",        Key("PrintScreen", "PrintScreen"),              WebKeyAction::Screenshot, 0, 0, 0},
    {"F12",                Key("F12", "F12"),                              WebKeyAction::Screenshot, 0, 0, 0},
    {"AltEnter",           Key("Enter", "Enter", false, false, true),      WebKeyAction::Fullscreen, 0, 0, 0},
};
// clang-format on

class WebKeyMap : public testing::TestWithParam<WebKeyCase> {};

// Ctrl with a letter shows how a code follows from the printed character: 'a' is the first letter
// and gives 1, even on KeyQ, and 'c' is the third and gives 3.
TEST_P(WebKeyMap, GivesThePcCode) {
  const WebKeyCase& c = GetParam();
  WebKeyAction action = MapWebKey(c.event);
  EXPECT_EQ(action.kind, c.kind);
  // Screenshot and Fullscreen rows stop here, so their zeros in the table are not compared with
  // anything.
  if (c.kind != WebKeyAction::Post) return;
  EXPECT_EQ(action.press.length, c.length);
  EXPECT_EQ(action.press.bytes[0], c.first);
  // Compared even when the press is shorter than two bytes, so unused bytes have to be zero: Enter
  // must give 13, 0 with length 1.
  EXPECT_EQ(action.press.bytes[1], c.second);
  EXPECT_EQ(action.press.isBreak, c.isBreak);
  EXPECT_EQ(action.lacking, c.lacking);
}

// The row's name becomes the end of the test's name, as in Keys/WebKeyMap.GivesThePcCode/CtrlLeft.
// GoogleTest takes only letters, digits and underscores there, and no duplicates.
INSTANTIATE_TEST_SUITE_P(Keys, WebKeyMap, testing::ValuesIn(kWebKeyCases),
                         [](const testing::TestParamInfo<WebKeyCase>& info) { return std::string(info.param.name); });

}  // namespace
