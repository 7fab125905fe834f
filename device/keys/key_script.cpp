// The key-script language: tokens to key presses and back, and scripts of timed presses.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/keys/key_script.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "device/keys/codepage.h"
#include "device/keys/key_table.h"
#include "device/shown.h"

namespace {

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

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Seconds as digits with at most one point and an exponent (1.5, 2e-3): the digits as one integer times a
// power of ten, one rounding as strtod's while the digits fit in a double (those past the 16th are dropped),
// without the page carrying strtod. A number past a double's range is no time.
bool ParseSeconds(std::string_view text, double& seconds) {
  constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
  std::uint64_t digits = 0;
  int places = -1, power = 0;  // digits after the point (-1 before it); the power of ten they are short of
  bool any = false;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    char c = text[i];
    if (c == '.' && places < 0) {
      places = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    any = true;
    if (digits >= kExact / 10) {
      power += places < 0 ? 1 : 0;
      continue;
    }
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (places >= 0) ++places;
  }
  if (!any) return false;
  if (i < text.size()) {
    bool minus = ++i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return false;
    int exponent = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    power += minus ? -exponent : exponent;
  }
  power -= places > 0 ? places : 0;
  seconds = static_cast<double>(digits);
  for (int step = 0; digits != 0 && power != 0 && std::isfinite(seconds) && seconds != 0; power -= step) {
    step = power > 22 ? 22 : power < -22 ? -22 : power;
    seconds = step > 0 ? seconds * kPowersOfTen[step] : seconds / kPowersOfTen[-step];
  }
  return std::isfinite(seconds);
}

// wait:S or gap:S with S a number of seconds from 0 to kLongestWait.
bool ParseTime(const std::string& token, std::size_t prefix, double& seconds, std::string& error) {
  if (!ParseSeconds(token.substr(prefix), seconds)) {
    error = "bad time in token '" + Shown(token) + "'";
    return false;
  }
  if (seconds > kLongestWait) {
    error =
        "time in token '" + Shown(token) + "' is over the limit of " + std::to_string(int(kLongestWait)) + " seconds";
    return false;
  }
  return true;
}

struct Modifier {
  const char* prefix;
  unsigned flag;
};
constexpr Modifier kModifiers[] = {{"Shift+", kPcShift}, {"Ctrl+", kPcCtrl}, {"Alt+", kPcAlt}};

// The first table key whose name gives this press as a code of its own with `held` held, or empty.
const char* KeyNameWith(const KeyPress& press, unsigned held) {
  for (const PcKeyNames& names : AllPcKeyNames()) {
    PcKeyResult result = LookUpPcKey(names.key, held);
    if (result.kind == PcKeyResult::Code && !result.press.isBreak && result.press == press) return names.name;
  }
  return nullptr;
}

// The first table key whose name gives this press with nothing held: "Enter", "Esc", "Up", "F1"...
// The space bar types its character, which is invisible, so it goes by its name.
std::string PlainName(const KeyPress& press) {
  if (press == KeyPress{1, {' ', 0}, false}) return "Space";
  const char* name = KeyNameWith(press, 0);
  return name ? name : "";
}

// The first modifier-and-key name that gives this press as a code of its own, or empty.
std::string TableName(const KeyPress& press) {
  for (const Modifier& modifier : kModifiers)
    if (const char* name = KeyNameWith(press, modifier.flag)) return std::string(modifier.prefix) + name;
  return {};
}

// Shift+, Ctrl+ and Alt+ (any of them, in any order) taken off the front of `token`; their flags.
unsigned TakeModifiers(std::string_view& token) {
  unsigned held = 0;
  for (bool found = true; found;) {
    found = false;
    for (const Modifier& modifier : kModifiers) {
      if (StartsWith(token, modifier.prefix)) {
        held |= modifier.flag;
        token.remove_prefix(std::char_traits<char>::length(modifier.prefix));
        found = true;
      }
    }
  }
  return held;
}

// A table key's name, alone or after modifiers, for which a PC types a character (Shift+1, KP+).
bool TypesCharacter(std::string_view token) {
  unsigned held = TakeModifiers(token);
  PcKey key;
  return !token.empty() && FindPcKey(token, key) && LookUpPcKey(key, held).kind == PcKeyResult::Text;
}

// Why `token` is no key: it types a character, or it is unknown, with the key name it most likely means
// when it looks like one.
std::string RefusedToken(std::string_view token) {
  if (TypesCharacter(token)) return "the token '" + Shown(token) + "' types a character: write the character itself";
  std::string_view name = token;
  TakeModifiers(name);
  std::string refused = "unknown key token '" + Shown(token) + "'";
  if (const char* hint = PcKeyNameHint(name))
    refused += " (did you mean '" + std::string(token.substr(0, token.size() - name.size())) + hint + "'?)";
  return refused;
}

}  // namespace

std::string KeyToken(const KeyPress& press) {
  if (press.isBreak) return "Ctrl+Break";
  if (press.length == 0) return "Shift";
  if (std::string name = PlainName(press); !name.empty()) return name;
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
  if (Same(token, "Ctrl+Break")) {
    press.isBreak = true;
    return true;
  }
  if (Same(token, "Shift") || Same(token, "Ctrl") || Same(token, "Alt")) return true;  // a modifier alone
  // A key of the table by its name, alone or after modifiers: the code a PC gives for it, or a press
  // without a key where a PC gives none. A single character alone is that character, and a name or
  // combination that types a character (Space, Shift+1, KP+) is refused: its token is the character.
  std::string_view rest = token;
  unsigned held = TakeModifiers(rest);
  PcKey key;
  if ((held != 0 || rest.size() > 1) && !rest.empty() && FindPcKey(rest, key)) {
    if (held == 0 && key == PcKey::Space) return ParseKeyToken("Code:32", press);
    PcKeyResult result = LookUpPcKey(key, held);
    if (result.kind == PcKeyResult::Text) return false;
    press = result.press;
    return true;
  }
  if (held != 0) return false;
  if (StartsWith(token, "Code:")) return ParseCode(token.substr(5), press);
  long c = DecodeOne(token);
  int code = c > 32 ? Cp437FromUnicode(static_cast<char32_t>(c)) : -1;
  if (code < 33 || code == 0xFF) return false;
  press.length = 1;
  press.bytes[0] = static_cast<std::uint8_t>(code);
  return true;
}

// The seconds in thousandths, rounded from the double's exact value with a tie to the even one, as
// printf's %.3f rounds; a time past a million seconds is kept at that.
std::uint64_t Thousandths(double seconds) {
  if (!(seconds > 0)) return 0;
  if (seconds > 1e6) seconds = 1e6;
  int exponent = 0;
  double fraction = std::frexp(seconds, &exponent);  // seconds = fraction * 2^exponent, 0.5 <= fraction < 1
  std::uint64_t scaled = static_cast<std::uint64_t>(std::ldexp(fraction, 53)) * 1000;  // under 2^63
  int shift = 53 - exponent;  // seconds * 1000 = scaled / 2^shift, shift > 30 below a million
  if (shift > 63) return 0;   // under a two-thousandth: the whole is 0 and the rest under half
  std::uint64_t whole = scaled >> shift, rest = scaled & ((std::uint64_t(1) << shift) - 1);
  std::uint64_t half = std::uint64_t(1) << (shift - 1);
  return whole + (rest > half || (rest == half && (whole & 1)) ? 1 : 0);
}

std::string StepToken(std::uint64_t step, double seconds) {
  std::uint64_t thousandths = Thousandths(seconds);
  std::string part = std::to_string(1000 + thousandths % 1000);
  return "at:" + std::to_string(step) + "+" + std::to_string(thousandths / 1000) + "." + part.substr(1);
}

namespace {

// A script read so far: the time reached, the gap between keys, and an at: token waiting for its key.
struct Reading {
  KeyScript script;
  double now = 0;
  double gap = 0.5;
  bool atPending = false;
  ScriptEvent at;
  std::int32_t lastStep = -1;
};

// wait:S lets S seconds pass, gap:S sets the time between keys.
bool ReadTime(Reading& reading, const std::string& token, std::string& error) {
  bool wait = StartsWith(token, "wait:");
  if (reading.atPending) {
    error = "'" + Shown(token) + "' comes between an at: token and its key";
    return false;
  }
  double seconds = 0;
  if (!ParseTime(token, wait ? 5 : 4, seconds, error)) return false;
  if (wait) {
    reading.now += seconds;
  } else {
    reading.gap = seconds;
  }
  return true;
}

// at:STEP+SECONDS: the next key comes at that input step, SECONDS after it began.
bool ReadStep(Reading& reading, const std::string& token, std::string& error) {
  if (reading.atPending) {
    error = "two at: tokens without a key between them at '" + Shown(token) + "'";
    return false;
  }
  std::string place = token.substr(3);
  std::string offset = "0";
  if (std::size_t plus = place.find('+'); plus != std::string::npos) {
    offset = place.substr(plus + 1);
    place.resize(plus);
  }
  // At most nine digits: the longest step has nine, and nothing overflows on the way.
  std::int32_t step = 0;
  bool digits = !place.empty() && place.size() <= 9;
  for (char c : place) {
    if (c < '0' || c > '9') digits = false;
    if (digits) step = step * 10 + (c - '0');
  }
  double seconds = 0;
  if (!digits || step > kLongestStep || !ParseSeconds(offset, seconds) || seconds > kLongestPressSeconds) {
    error = "bad step in token '" + Shown(token) + "'";
    return false;
  }
  if (step < reading.lastStep) {
    error = "the step goes back at token '" + Shown(token) + "'";
    return false;
  }
  reading.at = ScriptEvent{};
  reading.lastStep = step;
  reading.at.step = step;
  reading.at.time = seconds;
  reading.atPending = true;
  return true;
}

// A key or Close: at its step, or the gap after the last one.
bool ReadKey(Reading& reading, const std::string& token, std::string& error) {
  ScriptEvent event = reading.atPending ? reading.at : ScriptEvent{};
  if (Same(token, "Close")) {
    event.close = true;
  } else if (!ParseKeyToken(token, event.press)) {
    error = RefusedToken(token);
    return false;
  }
  if (reading.atPending) {
    reading.now = 0;  // later presses without a step count from this one
    reading.atPending = false;
  } else {
    reading.now += reading.gap;
    event.time = reading.now;
  }
  reading.script.events.push_back(event);
  return true;
}

bool ReadToken(Reading& reading, const std::string& token, std::string& error) {
  if (StartsWith(token, "wait:") || StartsWith(token, "gap:")) return ReadTime(reading, token, error);
  if (StartsWith(token, "at:")) return ReadStep(reading, token, error);
  return ReadKey(reading, token, error);
}

// The words of a line as the runner reads them: runs of bytes between white space.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Calls `act(token, where)` for each token of the runner's arguments in order, comment lines left out,
// until it returns false; `where` names its place in a file's text (an argument of more than one line,
// or one that `files` names) as "line L, column C: ", both from 1, after the file's name when it has
// one, and is empty otherwise.
template <typename Act>
bool EachToken(const std::vector<std::string>& arguments, const std::vector<std::string>& files, Act act) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Departure: a file without a line end was refused naming neither the file nor the place in it; a
    // file's text is always placed, after the file's name.
    bool file = i < files.size() && !files[i].empty();
    bool placed = file || argument.find('\n') != std::string::npos;
    std::string name = file ? files[i] + ": " : "";
    std::string_view rest = argument;
    for (std::size_t lineNumber = 1; !rest.empty(); ++lineNumber) {
      std::size_t lineEnd = rest.find('\n');
      std::string_view line = rest.substr(0, lineEnd);
      rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1);
      std::size_t first = line.find_first_not_of(" \t\r");
      if (first != std::string_view::npos && line.substr(first, 2) == "# ") continue;
      std::size_t begin = 0;
      for (;;) {
        while (begin < line.size() && IsSpace(line[begin])) ++begin;
        std::size_t end = begin;
        while (end < line.size() && !IsSpace(line[end])) ++end;
        if (begin == end) break;
        std::string where;
        if (placed)
          where = name + "line " + std::to_string(lineNumber) + ", column " + std::to_string(begin + 1) + ": ";
        if (!act(line.substr(begin, end - begin), where)) return false;
        begin = end;
      }
    }
  }
  return true;
}

}  // namespace

bool ParseKeyScript(const std::vector<std::string>& arguments, KeyScript& script, std::string& error,
                    const std::vector<std::string>& files) {
  script = KeyScript{};
  Reading reading;
  // Room for every press at once: a long recording never holds twice its presses while it grows.
  std::size_t presses = 0;
  EachToken(arguments, files, [&presses](std::string_view token, const std::string&) {
    presses += !StartsWith(token, "wait:") && !StartsWith(token, "gap:") && !StartsWith(token, "at:");
    return true;
  });
  reading.script.events.reserve(presses);
  std::string atWhere;  // the place of an at: token still waiting for its key
  double waited = 0;    // the script's waits and gaps so far, in seconds
  bool read = EachToken(arguments, files, [&](std::string_view token, const std::string& where) {
    double before = reading.now;
    if (!ReadToken(reading, std::string(token), error)) {
      error = where + error;
      return false;
    }
    // Departure: waits of 3600 s each added up without bound, and the runner went through every
    // virtual moment of them (5,000 lines took 88 s of work); their sum is bounded, the token named.
    if (StartsWith(token, "wait:")) waited += reading.now - before;
    if (waited > kLongestScriptSeconds) {
      error = where + "the waits add up past the limit of " + std::to_string(int(kLongestScriptSeconds)) +
              " seconds at token '" + Shown(token) + "'";
      return false;
    }
    if (reading.atPending) atWhere = where;
    return true;
  });
  if (!read) return false;
  if (reading.atPending) {
    error = atWhere + "an at: token has no key after it";
    return false;
  }
  script = std::move(reading.script);
  script.end = reading.now;
  return true;
}
