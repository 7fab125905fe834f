// The key-script language: every press the window can post has a token that reads back to it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/keys/key_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

namespace {

KeyPress Char(std::uint8_t c) { return KeyPress{1, {c, 0}, false}; }
KeyPress Extended(std::uint8_t scan) { return KeyPress{2, {0, scan}, false}; }
KeyPress Modifier() { return KeyPress{}; }
KeyPress Break() { return KeyPress{0, {0, 0}, true}; }

std::string Describe(const KeyPress& press) {
  if (press.isBreak) return "break";
  return "length " + std::to_string(press.length) + " bytes " + std::to_string(press.bytes[0]) + "," +
         std::to_string(press.bytes[1]);
}

// Every press a keyboard can give the game: a modifier alone, Ctrl+Break, each character byte and
// each extended code.
std::vector<KeyPress> EveryPress() {
  std::vector<KeyPress> presses = {Modifier(), Break()};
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

void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.token; }

class KeyTokenNames : public testing::TestWithParam<NamedCase> {};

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
    NamedCase{Char(255), "Code:255"},   NamedCase{Char(127), "Ctrl+Backspace"},    NamedCase{Char(0), "Code:0"},
    NamedCase{Char(28), "Ctrl+\\"},     NamedCase{Extended(72), "Up"},       NamedCase{Extended(75), "Left"},
    NamedCase{Extended(134), "F12"},    NamedCase{Extended(15), "Shift+Tab"},NamedCase{Extended(16), "Alt+Q"},
    NamedCase{KeyPress{2, {7, 9}, false}, "Code:7,9"},
    NamedCase{Extended(115), "Ctrl+Left"}, NamedCase{Extended(30), "Alt+A"},  NamedCase{Extended(84), "Shift+F1"},
    NamedCase{Extended(122), "Alt+3"},  NamedCase{Char(31), "Ctrl+-"},      NamedCase{Extended(200), "Code:0,200"},
    NamedCase{Modifier(), "Shift"},     NamedCase{Break(), "Ctrl+Break"}));
// clang-format on

// A key name, alone or after modifiers, gives what the PC's key table gives (the keypad without Num
// Lock); a name or combination that types a character has the character itself as its token, so
// that spelling is refused.
TEST(KeyScript, ModifiersWithKeyNames) {
  struct Case {
    const char* token;
    bool ok;
    KeyPress press;
  } cases[] = {
      {"Alt+3", true, Extended(122)},
      {"alt+a", true, Extended(30)},
      {"Ctrl+Left", true, Extended(115)},
      {"Escape", true, Char(27)},
      {"Alt+escape", true, Extended(1)},
      {"Shift+F1", true, Extended(84)},
      {"Ctrl+F12", true, Extended(138)},
      {"Ctrl+Up", true, Extended(141)},
      {"Ctrl+Enter", true, Char(10)},
      {"Ctrl+Backspace", true, Char(127)},
      {"Ctrl+Tab", true, Extended(148)},
      {"Ctrl+Alt+Left", true, Extended(155)},
      {"Ctrl+3", true, Modifier()},
      {"Shift+Left", true, Extended(75)},
      {"Shift+a", false, {}},
      {"KP1", true, Extended(79)},
      {"kpenter", true, Char(13)},
      {"KP5", true, Modifier()},
      {"Ctrl+KP5", true, Extended(143)},
      {"Ctrl+Pause", true, Break()},
      {"Shift+KP1", false, {}},
      {"KP+", false, {}},
      {"Ctrl+Alt+A", false, {}},
      {"Alt+", false, {}},
      {"Alt+Nothing", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    KeyPress press;
    ASSERT_EQ(ParseKeyToken(c.token, press), c.ok);
    if (c.ok) {
      EXPECT_EQ(press, c.press);
    }
  }
}

struct TokenCase {
  const char* text;
  bool ok;
  std::vector<double> times;
};

TEST(KeyScript, ScriptTokens) {
  const TokenCase cases[] = {
      {"x 4", true, {0.5, 1.0}},
      {"gap:0 a b wait:2 c", true, {0, 0, 2}},
      {"ENTER esc F12 ctrl+z Ctrl+Break Shift , \"", true, {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}},
      {"gap:1 x gap:0.25 y", true, {1, 1.25}},
      {"shift+tab code:255 CODE:0,15", true, {0.5, 1, 1.5}},
      {"alt+a SHIFT+F1 Ctrl+Left Alt+KP+", true, {0.5, 1, 1.5, 2}},
      {"Shift+1", false, {}},
      {"KP1 KPEnter Shift+Tab", true, {0.5, 1, 1.5}},
      {"Alt+Bogus", false, {}},
      {"Ctrl+", false, {}},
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
      EXPECT_NE(error.find(std::string(c.text)), std::string::npos) << error;
      continue;
    }
    std::vector<double> times;
    for (const ScriptEvent& e : script.events) times.push_back(e.time);
    EXPECT_EQ(times, c.times);
  }
  KeyScript script;
  std::string error;
  ASSERT_TRUE(ParseKeyScript({"Ctrl+c", "Up Shift Ctrl+Break"}, script, error));
  ASSERT_EQ(script.events.size(), 4u);
  EXPECT_EQ(script.events[0].press, Char(3));
  EXPECT_EQ(script.events[1].press, Extended(72));
  EXPECT_EQ(script.events[2].press, Modifier());
  EXPECT_EQ(script.events[3].press, Break());
}

struct StepCase {
  const char* text;
  const char* error;  // a part of the error, or nullptr when the text reads
  std::vector<std::int64_t> steps;
  std::vector<double> times;
};

// Recorded lines: at:STEP+SECONDS before a key, Close, comment lines; times without a step count from
// the last press with one.
TEST(KeyScript, StepTokens) {
  // clang-format off
  const StepCase cases[] = {
      {"at:5+0.25 a\nat:5 Close", nullptr, {5, 5}, {0.25, 0}},
      {"# a comment line\n  # another\nat:7+1 x", nullptr, {7}, {1}},
      {"#\n# x", nullptr, {-1}, {0.5}},
      {"x at:3+0.1 y z wait:1 w", nullptr, {-1, 3, -1, -1}, {0.5, 0.1, 0.5, 2}},
      {"at:5", "no key after", {}, {}},
      {"at:5 at:6 a", "at:6", {}, {}},
      {"at:6 a at:5 b", "at:5", {}, {}},
      {"at:x a", "at:x", {}, {}},
      {"at:5+-1 a", "at:5+-1", {}, {}},
      {"at:-5 a", "at:-5", {}, {}},
      {"at:5 wait:1 a", "wait:1", {}, {}},
      {"Closer", "Closer", {}, {}},
      // The limits the recorder keeps to: a step up to ten million, seconds up to a day.
      {"at:10000000+86400 a", nullptr, {10000000}, {86400}},
      {"at:0003+3700.471 a", nullptr, {3}, {3700.471}},
      {"at:10000001 a", "bad step in token 'at:10000001'", {}, {}},
      {"at:100000000 a", "bad step in token 'at:100000000'", {}, {}},
      {"at:5+86400.001 a", "bad step in token 'at:5+86400.001'", {}, {}},
      {"at:9223372036854775807+0 x", "bad step in token 'at:9223372036854775807+0'", {}, {}},
      {"at:18446744073709551616+0 x", "bad step in token 'at:18446744073709551616+0'", {}, {}},
  };
  // clang-format on
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.text);
    KeyScript script;
    std::string error;
    bool ok = ParseKeyScript({c.text}, script, error);
    if (c.error) {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(ok) << error;
    std::vector<std::int64_t> steps;
    std::vector<double> times;
    for (const ScriptEvent& e : script.events) {
      steps.push_back(e.step);
      times.push_back(e.time);
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(times, c.times);
  }
  KeyScript script;
  std::string error;
  ASSERT_TRUE(ParseKeyScript({"at:9 Close"}, script, error));
  EXPECT_TRUE(script.events[0].close);
}

// A bad token in a file's text is named with its line and column (both from 1, comment lines counted),
// so that a hand-edited recording can be mended; a lone argument's token is named by itself.
TEST(KeyScript, BadTokenNamedByItsPlace) {
  struct PlaceCase {
    const char* text;
    const char* error;  // the whole message
  };
  // clang-format off
  const PlaceCase cases[] = {
      {"# VANTORISK II session\nat:1+0 x\nat:2+0  Bogus\n", "line 3, column 9: unknown key token 'Bogus'"},
      {"at:4 x\n\tat:3 y\n", "line 2, column 2: the step goes back at token 'at:3'"},
      {"x\r\ny  wait:soon\r\n", "line 2, column 4: bad time in token 'wait:soon'"},
      {"x\n\n  at:5\n", "line 3, column 3: an at: token has no key after it"},
      {"a b c d e f g h\nCode:999", "line 2, column 1: unknown key token 'Code:999'"},
      {"Bogus", "unknown key token 'Bogus'"},
      {"x\n  Return", "line 2, column 3: unknown key token 'Return' (did you mean 'Enter'?)"},
      {"Ctrl+Alt+Lfet", "unknown key token 'Ctrl+Alt+Lfet' (did you mean 'Ctrl+Alt+Left'?)"},
  };
  // clang-format on
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.text);
    KeyScript script;
    std::string error;
    EXPECT_FALSE(ParseKeyScript({c.text}, script, error));
    EXPECT_EQ(error, c.error);
  }
}

// A file's text is placed even on one line without a line end, after the file's name.
TEST(KeyScript, FileRefusalNamesTheFileLineAndColumn) {
  KeyScript script;
  std::string error;
  EXPECT_FALSE(ParseKeyScript({"x", "a Bogus", "y"}, script, error, {"", "the keys file 'k.keys'"}));
  EXPECT_EQ(error, "the keys file 'k.keys': line 1, column 3: unknown key token 'Bogus'");
  EXPECT_FALSE(ParseKeyScript({"Bogus", "x"}, script, error, {"", "the keys file 'k.keys'"}));
  EXPECT_EQ(error, "unknown key token 'Bogus'") << "an argument is no file";
  EXPECT_FALSE(ParseKeyScript({"at:5"}, script, error, {"the recording 'r.keys'"}));
  EXPECT_EQ(error, "the recording 'r.keys': line 1, column 1: an at: token has no key after it");
}

// The waits of a whole script add up to two days at most; the token that passes it is named. Gaps do not
// count: the key after each ends the wait it falls in.
TEST(KeyScript, WaitsAddUpToTwoDaysAtMost) {
  auto Repeated = [](const std::string& token, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += token + "\n";
    return text;
  };
  struct SumCase {
    std::string text;
    const char* error;  // nullptr: read
  };
  const char* kPast = "the waits add up past the limit of 172800 seconds at token ";
  const SumCase cases[] = {
      {Repeated("wait:3600", 48), nullptr},
      {Repeated("wait:3600", 48) + "wait:0.001\n", "line 49, column 1: "},
      {Repeated("wait:3600", 5000), "line 49, column 1: "},
      {Repeated("x wait:3600", 47) + "at:5 y wait:3600 z wait:3600\n", "line 48, column 20: "},
      {"gap:3600\n" + Repeated("x", 100), nullptr},
  };
  for (const SumCase& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    KeyScript script;
    std::string error;
    EXPECT_EQ(ParseKeyScript({c.text}, script, error), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(error.substr(0, std::strlen(c.error) + std::strlen(kPast)), std::string(c.error) + kPast) << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

// A recorded line reads back as the press at its step, its seconds to the millisecond.
TEST(KeyScript, RecordedLinesReadBack) {
  std::string text;
  std::vector<KeyPress> presses = EveryPress();
  for (std::size_t i = 0; i < presses.size(); ++i)
    text += StepToken(100 + i / 3, 0.0015 * static_cast<double>(i)) + " " + KeyToken(presses[i]) + "\n";
  KeyScript script;
  std::string error;
  ASSERT_TRUE(ParseKeyScript({text}, script, error)) << error;
  ASSERT_EQ(script.events.size(), presses.size());
  for (std::size_t i = 0; i < presses.size(); ++i) {
    EXPECT_EQ(script.events[i].press, presses[i]) << Describe(presses[i]);
    EXPECT_EQ(script.events[i].step, static_cast<std::int64_t>(100 + i / 3));
    EXPECT_NEAR(script.events[i].time, 0.0015 * static_cast<double>(i), 0.0005 + 1e-9);
  }
  EXPECT_EQ(StepToken(12, 1.2345), "at:12+1.234");
}

// The times read and write without the C library's floating point, to the same double and the same
// three places as strtod and printf's %.3f: ties, a double just under a tie, exponents, many digits.
TEST(KeyScript, TimesReadAndWriteAsTheCLibraryDoes) {
  for (const char* text :
       {"0", "0.5", "1.1", ".25", "7.", "3700.471", "0.0015", "1e3", "2E-3", "1.5e+2", "86400", "0.3000000000000001",
        "0.000000000000000000000000001", "000000000000000000000000000042.5", "4e-400"}) {
    SCOPED_TRACE(text);
    KeyScript script;
    std::string error;
    ASSERT_TRUE(ParseKeyScript({std::string("at:5+") + text + " a"}, script, error)) << error;
    EXPECT_EQ(script.events.at(0).time, std::strtod(text, nullptr));
  }
  // Past 16 digits the rest are dropped: the double's last bits may differ, no millisecond does.
  for (const char* text : {"0.30000000000000004", "1234.56789012345678901", "3700.4719999999999999999"}) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(ParseKeyScript({std::string("at:5+") + text + " a"}, script, error)) << error;
    EXPECT_DOUBLE_EQ(script.events.at(0).time, std::strtod(text, nullptr)) << text;
  }
  for (const char* bad : {"1e", "e5", "1.2.3", ".", "1e+", "0x10", "1e400", "1,5", " 1"}) {
    KeyScript script;
    std::string error;
    EXPECT_FALSE(ParseKeyScript({std::string("wait:") + bad}, script, error)) << bad;
    EXPECT_NE(error.find("bad time"), std::string::npos) << bad << ": " << error;
  }
  std::vector<double> times = {0, 1.2345, 0.0005, 1.0005, 2.0005, 0.0015, 86400, 1e-300, 999999.9995, -1};
  for (int i = 0; i < 20000; ++i) times.push_back(0.0005 * i + (i % 3 == 0 ? 1e-13 : 0));
  for (double t = 1e-6; t < 1e6; t *= 1.37) times.push_back(t);
  for (double t : times) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "at:9+%.3f", t < 0 ? 0.0 : t);
    ASSERT_EQ(StepToken(9, t), expected) << t;
  }
}

}  // namespace
