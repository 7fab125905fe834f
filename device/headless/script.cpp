// The key script of the headless runner: tokens to timed key presses.
#include <strings.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "device/codepage.h"
#include "device/headless/headless.h"

namespace {

// Turns script arguments into key presses, each with its time in seconds, and the moment the
// script ends. ParseKeyScript splits the arguments at white space and keeps a running clock, which
// wait: and gap: tokens steer. Other tokens go to ParseKey, which tries the named keys, then the
// Ctrl combinations, then a single character. The first bad token stops the parsing with a message
// in `error`.
struct NamedKey {
  const char* name;
  std::uint8_t length;
  std::uint8_t first;
  std::uint8_t second;
};

// Length 2 means a 0 byte followed by a key code; Shift, Ctrl and Alt have length 0 and so carry
// no byte.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 1, 13, 0}, {"Esc", 1, 27, 0},  {"Backspace", 1, 8, 0}, {"Tab", 1, 9, 0},    {"Space", 1, 32, 0},
    {"Up", 2, 0, 72},    {"Down", 2, 0, 80}, {"Left", 2, 0, 75},     {"Right", 2, 0, 77}, {"Home", 2, 0, 71},
    {"End", 2, 0, 79},   {"PgUp", 2, 0, 73}, {"PgDn", 2, 0, 81},     {"Ins", 2, 0, 82},   {"Del", 2, 0, 83},
    {"F1", 2, 0, 59},    {"F2", 2, 0, 60},   {"F3", 2, 0, 61},       {"F4", 2, 0, 62},    {"F5", 2, 0, 63},
    {"F6", 2, 0, 64},    {"F7", 2, 0, 65},   {"F8", 2, 0, 66},       {"F9", 2, 0, 67},    {"F10", 2, 0, 68},
    {"F11", 2, 0, 133},  {"F12", 2, 0, 134}, {"Shift", 0, 0, 0},     {"Ctrl", 0, 0, 0},   {"Alt", 0, 0, 0},
};

// One UTF-8 character, or -1.
long DecodeOne(const std::string& text) {
  // The whole text must be one character of one to three bytes: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
  auto b = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  if (n == 1 && b[0] < 0x80) return b[0];
  if (n == 2 && (b[0] & 0xE0) == 0xC0 && (b[1] & 0xC0) == 0x80) return (b[0] & 0x1F) << 6 | (b[1] & 0x3F);
  if (n == 3 && (b[0] & 0xF0) == 0xE0 && (b[1] & 0xC0) == 0x80 && (b[2] & 0xC0) == 0x80)
    return (b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F);
  return -1;
}

bool ParseSeconds(const std::string& text, double& seconds) {
  if (text.empty()) return false;
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  // The number must fill the text, so "2s" fails; isfinite drops "inf" and "nan", which strtod
  // accepts.
  return *end == '\0' && std::isfinite(seconds) && seconds >= 0;
}

bool ParseKey(const std::string& token, KeyPress& press) {
  for (const NamedKey& key : kNamedKeys) {
    if (strcasecmp(token.c_str(), key.name) == 0) {
      press.length = key.length, press.bytes[0] = key.first, press.bytes[1] = key.second;
      return true;
    }
  }
  if (strcasecmp(token.c_str(), "Ctrl+Break") == 0) {
    press.isBreak = true;
    return true;
  }
  // Exactly one letter may follow, in either case: Ctrl+C gives 'C' - 'A' + 1 = 3.
  if (token.size() == 6 && strncasecmp(token.c_str(), "Ctrl+", 5) == 0 &&
      std::isalpha(static_cast<unsigned char>(token[5]))) {
    press.length = 1,
    press.bytes[0] = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(token[5])) - 'A' + 1);
    return true;
  }
  long c = DecodeOne(token);
  // Control characters and the space are refused here; a space has to be written by its name.
  int code = c > 32 ? Cp437FromUnicode(static_cast<char32_t>(c)) : -1;
  if (code < 33 || code == 0xFF) return false;
  press.length = 1, press.bytes[0] = static_cast<std::uint8_t>(code);
  return true;
}

}  // namespace

bool ParseKeyScript(const std::vector<std::string>& arguments, KeyScript& script, std::string& error) {
  script = KeyScript{};
  // Both carry over from one argument to the next. The gap comes before each key, the first
  // included, and adds to any wait: "A wait:2 B" puts A at 0.5 and B at 3.0.
  double now = 0, gap = 0.5;
  for (const std::string& argument : arguments) {
    std::istringstream words(argument);
    std::string token;
    while (words >> token) {
      double seconds = 0;
      if (strncasecmp(token.c_str(), "wait:", 5) == 0) {
        if (!ParseSeconds(token.substr(5), seconds)) return error = "bad time in token '" + token + "'", false;
        now += seconds;
        continue;
      }
      if (strncasecmp(token.c_str(), "gap:", 4) == 0) {
        if (!ParseSeconds(token.substr(4), seconds)) return error = "bad time in token '" + token + "'", false;
        gap = seconds;
        continue;
      }
      ScriptEvent event;
      if (!ParseKey(token, event.press)) return error = "unknown key token '" + token + "'", false;
      now += gap;
      event.time = now;
      script.events.push_back(event);
    }
  }
  // Includes a trailing wait, so the headless clock can run on past the last key.
  script.end = now;
  return true;
}
