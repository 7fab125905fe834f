// The game's command line: one table of flags, read in order; a later flag overrides an earlier one.
#include "shell/command_line.h"

#include <algorithm>
#include <charconv>

#ifndef VANTORISK_VERSION
#define VANTORISK_VERSION "unknown"
#endif

namespace {

// One flag: its name, the name of its value (nullptr for none), its help line, and what it sets.
// `apply` returns an error text for a bad value, or an empty string.
struct Flag {
  const char* name;
  const char* valueName;
  const char* help;
  std::string (*apply)(GameOptions& options, const std::string& value);
};

// clang-format off
const Flag kFlags[] = {
  {"--fullscreen", nullptr, "start in fullscreen (Alt+Enter toggles it)",
   [](GameOptions& o, const std::string&) { o.display = GameOptions::Fullscreen; return std::string(); }},
  {"--window", nullptr, "start in a window (the default)",
   [](GameOptions& o, const std::string&) { o.display = GameOptions::Windowed; return std::string(); }},
  {"--scale", "N", "open the window at N x 640 x 480 (default: the largest that fits)",
   [](GameOptions& o, const std::string& value) {
     int n = 0;
     auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
     if (error != std::errc() || end != value.data() + value.size() || n < 1 || n > 16)
       return "--scale needs a whole number from 1 to 16, not '" + value + "'";
     o.scale = n;
     return std::string();
   }},
  {"--data-dir", "DIR", "keep scores.dat and screenshots in DIR (it must exist)",
   [](GameOptions& o, const std::string& value) {
     if (value.empty()) return std::string("--data-dir needs a folder");
     o.dataFolder = value;
     return std::string();
   }},
  {"--mute", nullptr, "play without sound",
   [](GameOptions& o, const std::string&) { o.mute = true; return std::string(); }},
  {"--smooth", nullptr, "always fill the screen at 4:3, blending (default: a whole multiple where it fills 90 %)",
   [](GameOptions& o, const std::string&) { o.scaling = GameOptions::Smooth; return std::string(); }},
  {"--integer", nullptr, "only whole multiples of 640 x 480, black around them",
   [](GameOptions& o, const std::string&) { o.scaling = GameOptions::Integer; return std::string(); }},
  {"--record", "FILE", "write every key press of the session to FILE (replaced) as it is played",
   [](GameOptions& o, const std::string& value) {
     if (value.empty()) return std::string("--record needs a file name");
     o.recordFile = value;
     return std::string();
   }},
  {"--play", "FILE", "play the session recorded in FILE at its pace; the keyboard is not listened to",
   [](GameOptions& o, const std::string& value) {
     if (value.empty()) return std::string("--play needs a file name");
     o.playFile = value;
     return std::string();
   }},
};
// clang-format on

constexpr const char* kUsage = "usage: vantorisk [--help] [--version] [FLAG ...]\n";

const Flag* FindFlag(const std::string& name) {
  for (const Flag& flag : kFlags)
    if (name == flag.name) return &flag;
  return nullptr;
}

GameCommandLine Refuse(const std::string& message) {
  GameCommandLine line;
  line.run = false;
  line.exitStatus = 2;
  line.err = "vantorisk: " + message + "\n" + kUsage + "Try 'vantorisk --help' for the flags.\n";
  return line;
}

}  // namespace

std::string GameHelpText() {
  std::string text = kUsage;
  text += "\nGuide the walker across the field to the exit; every row hides a bomb.\n\nFlags:\n";
  auto row = [&text](std::string left, const char* help) {
    left = "  " + left;
    left.resize(std::max<std::size_t>(left.size() + 1, 20), ' ');
    text += left + help + "\n";
  };
  row("--help", "show this text and exit");
  row("--version", "show the version and exit");
  for (const Flag& flag : kFlags)
    row(flag.valueName ? std::string(flag.name) + " " + flag.valueName : flag.name, flag.help);
  text +=
      "\nKeys:\n"
      "  any key           end the title\n"
      "  1 2 3 4           play, list the scores, clear the scores, quit\n"
      "  arrow keys        move one cell\n"
      "  Escape            end the game\n"
      "  Alt+Enter         fullscreen on and off\n"
      "  PrintScreen, F12  save a screenshot in the data folder\n"
      "  gamepad           D-pad or left stick: arrows; A, Start: Enter; B, Back: Escape\n";
  return text;
}

GameCommandLine ParseGameCommandLine(const std::vector<std::string>& arguments) {
  GameCommandLine line;
  std::string asked;  // --help or --version: answered once every argument has been checked
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i], value;
    bool attached = false;  // --flag=VALUE
    if (std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      attached = true;
    }
    if (name == "--help" || name == "-h" || name == "--version") {
      if (attached) return Refuse(name + " takes no value");
      if (asked.empty()) asked = name;
      continue;
    }
    const Flag* flag = FindFlag(name);
    if (!flag) {
      if (name.rfind("-", 0) == 0) return Refuse("unknown flag '" + name + "'");
      return Refuse("unexpected argument '" + name + "' (the game takes only flags)");
    }
    if (flag->valueName && !attached) {
      if (i + 1 >= arguments.size()) return Refuse(name + " needs a value (" + name + " " + flag->valueName + ")");
      value = arguments[++i];
    } else if (!flag->valueName && attached) {
      return Refuse(name + " takes no value");
    }
    if (std::string error = flag->apply(line.options, value); !error.empty()) return Refuse(error);
  }
  if (!asked.empty()) {
    line.run = false;
    line.out = asked == "--version" ? "vantorisk " VANTORISK_VERSION "\n" : GameHelpText();
  }
  return line;
}
