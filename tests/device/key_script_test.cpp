// The key-script language: every press the window can post has a token that reads back to it.
#include "device/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the key-script language in both directions, from presses to tokens and from script text
// to timed events. The four small builders make the presses that the tests compare: a character
// has one byte, an extended key has two with a leading 0. One test sends a whole range of presses
// through KeyToken and ParseKeyToken, a table then pins the exact spelling of chosen tokens, and
// the last test covers whole scripts with their times and refusals.
KeyPress Char(std::uint8_t c) { return KeyPress{1, {c, 0}, false}; }
KeyPress Extended(std::uint8_t scan) { return KeyPress{2, {0, scan}, false}; }
KeyPress Modifier() { return KeyPress{}; }
KeyPress Break() { return KeyPress{0, {0, 0}, true}; }

// The break flag is tested first because a break has length 0 and zero bytes, so the numbers alone
// would not identify it.
std::string Describe(const KeyPress& press) {
  if (press.isBreak) return "break";
  return "length " + std::to_string(press.length) + " bytes " + std::to_string(press.bytes[0]) + "," +
         std::to_string(press.bytes[1]);
}

// Every press a keyboard can give the game: a modifier alone, Ctrl+Break, each character byte and
// each extended code.
std::vector<KeyPress> EveryPress() {
  std::vector<KeyPress> presses = {Modifier(), Break()};
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) presses.push_back(Char(static_cast<std::uint8_t>(b)));
  for (int b = 0; b < 256; ++b) presses.push_back(Extended(static_cast<std::uint8_t>(b)));
  return presses;
}

TEST(KeyScript, EveryPressReadsBackFromItsToken) {
  for (const KeyPress& press : EveryPress()) {
    std::string token = KeyToken(press);
    KeyPress back;
    EXPECT_TRUE(ParseKeyToken(token, back)) << Describe(press) << " gave the unreadable token '" << token << "'";
    EXPECT_EQ(back, press) << Describe(press) << " -> '" << token << "' -> " << Describe(back);
    // A token is one word of a script line.
    EXPECT_EQ(token.find_first_of(" \t\r\n"), std::string::npos) << Describe(press) << " -> '" << token << "'";
  }
}

struct NamedCase {
  KeyPress press;
  const char* token;
};

class KeyTokenNames : public testing::TestWithParam<NamedCase> {};

// The round trip over all presses would still pass if a key were renamed in writer and reader
// alike; comparing with a literal token catches that.
TEST_P(KeyTokenNames, WritesTheName) {
  EXPECT_EQ(KeyToken(GetParam().press), GetParam().token);
  KeyPress back;
  ASSERT_TRUE(ParseKeyToken(GetParam().token, back));
  EXPECT_EQ(back, GetParam().press);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Presses, KeyTokenNames, testing::Values(
    NamedCase{Char(13), "Enter"},       NamedCase{Char(27), "Esc"},          NamedCase{Char(8), "Backspace"},
    NamedCase{Char(9), "Tab"},          NamedCase{Char(32), "Space"},        NamedCase{Char(3), "Ctrl+C"},
    NamedCase{Char(26), "Ctrl+Z"},      NamedCase{Char('a'), "a"},           NamedCase{Char('#'), "#"},
    NamedCase{Char(0x81), "\u00fc"},    NamedCase{Char(0xE1), "\u00df"},     NamedCase{Char(0xFE), "\u25a0"},
    NamedCase{Char(255), "Code:255"},   NamedCase{Char(127), "Code:127"},    NamedCase{Char(0), "Code:0"},
    NamedCase{Char(28), "Code:28"},     NamedCase{Extended(72), "Up"},       NamedCase{Extended(75), "Left"},
    NamedCase{Extended(134), "F12"},    NamedCase{Extended(15), "Shift+Tab"},NamedCase{Extended(16), "Code:0,16"},
    NamedCase{KeyPress{2, {7, 9}, false}, "Code:7,9"},
    NamedCase{Modifier(), "Shift"},     NamedCase{Break(), "Ctrl+Break"}));
// clang-format on

struct TokenCase {
  const char* text;
  bool ok;
  // Seconds from the start, one per press, left empty for a refused text. A press comes 0.5 s
  // after the one before unless gap: changes that, so "gap:1 x gap:0.25 y" gives 1 and 1.25.
  std::vector<double> times;
};

TEST(KeyScript, ScriptTokens) {
  const TokenCase cases[] = {
      {"x 4", true, {0.5, 1.0}},
      {"gap:0 a b wait:2 c", true, {0, 0, 2}},
      {"ENTER esc F12 ctrl+z Ctrl+Break Shift , \"", true, {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}},
      {"gap:1 x gap:0.25 y", true, {1, 1.25}},
      {"shift+tab code:255 CODE:0,15", true, {0.5, 1, 1.5}},
      {"Enterr", false, {}},
      {"wait:-1", false, {}},
      {"ab", false, {}},
      {"Code:256", false, {}},
      {"Code:01", false, {}},
      {"Code:", false, {}},
      {"Code:0,", false, {}},
      {"Code:-1", false, {}},
      {"Code:1,2,3", false, {}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.text);
    KeyScript script;
    std::string error;
    EXPECT_EQ(ParseKeyScript({c.text}, script, error), c.ok);
    if (!c.ok) {
      // Each refused text is a single token, so the message has to quote it whole.
      EXPECT_NE(error.find(std::string(c.text)), std::string::npos) << error;
      continue;
    }
    std::vector<double> times;
    for (const ScriptEvent& e : script.events) times.push_back(e.time);
    // Exact comparison of doubles works here because the expected times are multiples of 0.25,
    // which binary holds without rounding.
    EXPECT_EQ(times, c.times);
  }
  KeyScript script;
  std::string error;
  // Two strings form one script: one press from the first, then three from the second, in that
  // order.
  ASSERT_TRUE(ParseKeyScript({"Ctrl+c", "Up Shift Ctrl+Break"}, script, error));
  // Stops the test on a wrong count, since the lines below index up to 3.
  ASSERT_EQ(script.events.size(), 4u);
  EXPECT_EQ(script.events[0].press, Char(3));
  EXPECT_EQ(script.events[1].press, Extended(72));
  EXPECT_EQ(script.events[2].press, Modifier());
  EXPECT_EQ(script.events[3].press, Break());
}

}  // namespace
