// The key-script language: tokens to key presses and back, and scripts of timed presses.
#include "device/host/key_script.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "device/host/codepage.h"
#include "device/host/key_table.h"

namespace {

struct NamedKey {
  const char* name;
  std::uint8_t length;
  std::uint8_t first;
  std::uint8_t second;
};

// The first name of a code is the one the writer uses.
// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 1, 13, 0}, {"Esc", 1, 27, 0},  {"Backspace", 1, 8, 0}, {"Tab", 1, 9, 0},    {"Space", 1, 32, 0},
    {"Up", 2, 0, 72},    {"Down", 2, 0, 80}, {"Left", 2, 0, 75},     {"Right", 2, 0, 77}, {"Home", 2, 0, 71},
    {"End", 2, 0, 79},   {"PgUp", 2, 0, 73}, {"PgDn", 2, 0, 81},     {"Ins", 2, 0, 82},   {"Del", 2, 0, 83},
    {"F1", 2, 0, 59},    {"F2", 2, 0, 60},   {"F3", 2, 0, 61},       {"F4", 2, 0, 62},    {"F5", 2, 0, 63},
    {"F6", 2, 0, 64},    {"F7", 2, 0, 65},   {"F8", 2, 0, 66},       {"F9", 2, 0, 67},    {"F10", 2, 0, 68},
    {"F11", 2, 0, 133},  {"F12", 2, 0, 134}, {"Shift+Tab", 2, 0, 15},
    {"Shift", 0, 0, 0},  {"Ctrl", 0, 0, 0},  {"Alt", 0, 0, 0},
};
// clang-format on

bool Same(std::string_view a, const char* b) {
  std::size_t n = std::char_traits<char>::length(b);
  return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

bool StartsWith(std::string_view text, const char* prefix) {
  std::size_t n = std::char_traits<char>::length(prefix);
  return text.size() >= n && strncasecmp(text.data(), prefix, n) == 0;
}

// One UTF-8 character, or -1. An overlong form (C1 A1 for "a") or a surrogate is no character.
long DecodeOne(std::string_view text) {
  auto b = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  if (n == 1 && b[0] < 0x80) return b[0];
  long c = -1;
  if (n == 2 && (b[0] & 0xE0) == 0xC0 && (b[1] & 0xC0) == 0x80) c = (b[0] & 0x1F) << 6 | (b[1] & 0x3F);
  if (n == 3 && (b[0] & 0xF0) == 0xE0 && (b[1] & 0xC0) == 0x80 && (b[2] & 0xC0) == 0x80)
    c = (b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F);
  if (c < (n == 2 ? 0x80 : 0x800) || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  return c;
}

std::string EncodeOne(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

// A byte 0 to 255 in decimal, no sign, no leading zeros.
bool ParseByte(std::string_view text, std::uint8_t& byte) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 255) return false;
  byte = static_cast<std::uint8_t>(value);
  return true;
}

// Code:N is one character byte, Code:N,M two bytes (0 then a scan code for an extended key).
bool ParseCode(std::string_view text, KeyPress& press) {
  std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    press.length = 1;
    return ParseByte(text, press.bytes[0]);
  }
  press.length = 2;
  return ParseByte(text.substr(0, comma), press.bytes[0]) && ParseByte(text.substr(comma + 1), press.bytes[1]);
}

bool ParseSeconds(const std::string& text, double& seconds) {
  if (text.empty()) return false;
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(seconds) && seconds >= 0;
}

// A token as a message shows it: printable ASCII as it is, every other byte as \xHH, so that a NUL, a
// line end or a broken UTF-8 sequence neither cuts the message short nor hides in it.
std::string Shown(const std::string& token) {
  std::string shown;
  for (unsigned char c : token) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      const char* hex = "0123456789ABCDEF";
      shown += c == '\\' ? std::string("\\\\") : std::string{'\\', 'x', hex[c >> 4], hex[c & 15]};
    }
  }
  return shown;
}

// wait:S or gap:S with S a number of seconds from 0 to kLongestWait.
bool ParseTime(const std::string& token, std::size_t prefix, double& seconds, std::string& error) {
  if (!ParseSeconds(token.substr(prefix), seconds)) return error = "bad time in token '" + Shown(token) + "'", false;
  if (seconds > kLongestWait) {
    error =
        "time in token '" + Shown(token) + "' is over the limit of " + std::to_string(int(kLongestWait)) + " seconds";
    return false;
  }
  return true;
}

// The keys of the PC key table by their names there, for the codes they give with Shift, Ctrl or
// Alt held ("Alt+A", "Ctrl+Left", "Shift+F1").
// clang-format off
constexpr const char* kTableKeys[] = {
    "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspace", "Tab",
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter",
    "A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "\\",
    "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "Space",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Home", "Up", "PgUp", "Left", "Right", "End", "Down", "PgDn", "Ins", "Del",
    "KP7", "KP8", "KP9", "KP4", "KP5", "KP6", "KP1", "KP2", "KP3", "KP0", "KP.",
    "KP/", "KP*", "KP-", "KP+", "KPEnter",
};
// clang-format on

struct Modifier {
  const char* prefix;
  unsigned flag;
};
constexpr Modifier kModifiers[] = {{"Shift+", kPcShift}, {"Ctrl+", kPcCtrl}, {"Alt+", kPcAlt}};

// The code a modifier and a table key give, when it is a code of its own (not a typed character,
// not a break).
bool TableCode(const Modifier& modifier, const char* name, KeyPress& press) {
  PcKey key;
  if (!FindPcKey(name, key)) return false;
  PcKeyResult result = LookUpPcKey(key, modifier.flag);
  if (result.kind != PcKeyResult::Code || result.press.isBreak) return false;
  press = result.press;
  return true;
}

// The first modifier-and-key name that gives this press, or empty.
std::string TableName(const KeyPress& press) {
  for (const Modifier& modifier : kModifiers) {
    for (const char* name : kTableKeys) {
      KeyPress code;
      if (TableCode(modifier, name, code) && code == press) return std::string(modifier.prefix) + name;
    }
  }
  return {};
}

}  // namespace

std::string KeyToken(const KeyPress& press) {
  if (press.isBreak) return "Ctrl+Break";
  if (press.length == 0) return "Shift";
  for (const NamedKey& key : kNamedKeys) {
    if (key.length == press.length && key.first == press.bytes[0] && (key.length == 1 || key.second == press.bytes[1]))
      return key.name;
  }
  if (press.length == 1) {
    std::uint8_t c = press.bytes[0];
    if (c >= 1 && c <= 26) return std::string("Ctrl+") + static_cast<char>('A' + c - 1);
    if (c > 32 && c < 127) return std::string(1, static_cast<char>(c));
    // 255 is a no-break space: invisible in a file, so it is written by its code.
    if (c >= 128 && c < 255) return EncodeOne(kCp437Upper[c - 128]);
  }
  if (std::string name = TableName(press); !name.empty()) return name;
  if (press.length == 1) return "Code:" + std::to_string(press.bytes[0]);
  return "Code:" + std::to_string(press.bytes[0]) + "," + std::to_string(press.bytes[1]);
}

bool ParseKeyToken(std::string_view token, KeyPress& press) {
  press = KeyPress{};
  for (const NamedKey& key : kNamedKeys) {
    if (Same(token, key.name)) {
      press.length = key.length, press.bytes[0] = key.first, press.bytes[1] = key.second;
      return true;
    }
  }
  if (Same(token, "Ctrl+Break")) {
    press.isBreak = true;
    return true;
  }
  if (token.size() == 6 && StartsWith(token, "Ctrl+") && std::isalpha(static_cast<unsigned char>(token[5]))) {
    press.length = 1;
    press.bytes[0] = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(token[5])) - 'A' + 1);
    return true;
  }
  // Shift+, Ctrl+ and Alt+ before a key name: the code a PC gives that key with them held.
  unsigned held = 0;
  std::string_view rest = token;
  for (;;) {
    if (StartsWith(rest, "Shift+"))
      held |= kPcShift, rest.remove_prefix(6);
    else if (StartsWith(rest, "Ctrl+"))
      held |= kPcCtrl, rest.remove_prefix(5);
    else if (StartsWith(rest, "Alt+"))
      held |= kPcAlt, rest.remove_prefix(4);
    else
      break;
  }
  PcKey key;
  if (held && !rest.empty() && FindPcKey(std::string(rest).c_str(), key)) {
    PcKeyResult result = LookUpPcKey(key, held);
    if (result.kind == PcKeyResult::Text) return false;  // Shift with a character key: the character is its token
    press = result.press;                                // no code on a PC: a press without a key
    return true;
  }
  if (StartsWith(token, "Code:")) return ParseCode(token.substr(5), press);
  for (const Modifier& modifier : kModifiers) {
    if (StartsWith(token, modifier.prefix))
      return TableCode(modifier, std::string(token.substr(std::char_traits<char>::length(modifier.prefix))).c_str(),
                       press);
  }
  long c = DecodeOne(token);
  int code = c > 32 ? Cp437FromUnicode(static_cast<char32_t>(c)) : -1;
  if (code < 33 || code == 0xFF) return false;
  press.length = 1, press.bytes[0] = static_cast<std::uint8_t>(code);
  return true;
}

std::string StepToken(std::uint64_t step, double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "at:%llu+%.3f", static_cast<unsigned long long>(step), seconds < 0 ? 0.0 : seconds);
  return text;
}

bool ParseKeyScript(const std::vector<std::string>& arguments, KeyScript& script, std::string& error) {
  script = KeyScript{};
  double now = 0, gap = 0.5;
  bool atPending = false;  // an at: token waits for its key
  ScriptEvent at;
  std::int64_t lastStep = -1;
  for (const std::string& argument : arguments) {
    std::istringstream lines(argument);
    std::string line;
    while (std::getline(lines, line)) {
      std::size_t first = line.find_first_not_of(" \t\r");
      if (first != std::string::npos && line.compare(first, 2, "# ") == 0) continue;
      std::istringstream words(line);
      std::string token;
      while (words >> token) {
        double seconds = 0;
        if (StartsWith(token, "wait:") || StartsWith(token, "gap:")) {
          bool wait = StartsWith(token, "wait:");
          if (atPending) return error = "'" + Shown(token) + "' comes between an at: token and its key", false;
          if (!ParseTime(token, wait ? 5 : 4, seconds, error)) return false;
          if (wait)
            now += seconds;
          else
            gap = seconds;
          continue;
        }
        if (StartsWith(token, "at:")) {
          if (atPending) return error = "two at: tokens without a key between them at '" + Shown(token) + "'", false;
          std::string place = token.substr(3), offset = "0";
          if (std::size_t plus = place.find('+'); plus != std::string::npos)
            offset = place.substr(plus + 1), place.resize(plus);
          char* end = nullptr;
          long long step = std::strtoll(place.c_str(), &end, 10);
          if (place.empty() || *end != '\0' || !std::isdigit(static_cast<unsigned char>(place[0])) || step < 0 ||
              !ParseSeconds(offset, seconds) || seconds > kLongestWait)
            return error = "bad step in token '" + Shown(token) + "'", false;
          if (step < lastStep) return error = "the step goes back at token '" + Shown(token) + "'", false;
          at = ScriptEvent{};
          at.step = lastStep = step;
          at.time = seconds;
          atPending = true;
          continue;
        }
        ScriptEvent event = atPending ? at : ScriptEvent{};
        if (Same(token, "Close")) {
          event.close = true;
        } else if (!ParseKeyToken(token, event.press)) {
          return error = "unknown key token '" + Shown(token) + "'", false;
        }
        if (atPending) {
          now = 0;  // later presses without a step count from this one
          atPending = false;
        } else {
          now += gap;
          event.time = now;
        }
        script.events.push_back(event);
      }
    }
  }
  if (atPending) return error = "an at: token has no key after it", false;
  script.end = now;
  return true;
}
