// The command lines of the game and of the runner: a table of flags each, and the one reader of both.
#include "shell/command_line.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <span>
#include <utility>

#include "device/file_system.h"
#include "device/shown.h"

#ifndef VANTORISK_VERSION
// A fallback for builds that pass no version. Whatever the build passes must be a string literal
// too, since Read joins it to its neighbours by literal concatenation.
#define VANTORISK_VERSION "unknown"
#endif

namespace {

// One flag: its name, the name of its value (nullptr for none), its help line, and what it sets.
// `apply` returns an error text for a bad value, or an empty string.
template <typename Options>
struct Flag {
  // Written with its dashes and compared whole by FindFlag, so a shortened form such as "--full"
  // is an unknown flag.
  const char* name;
  // Also decides how Read treats the arguments: with a name here the flag takes a value, with
  // nullptr an attached "=VALUE" is refused.
  const char* valueName;
  const char* help;
  // A plain function pointer, so the lambdas in the tables capture nothing and reach their target
  // only through `options`. A flag without a value gets an empty string here.
  std::string (*apply)(Options& options, const std::string& value);
};

// A value that may not be empty: an empty folder would put scores.dat at the root.
std::string Needed(std::string& into, const std::string& value, const char* refusal) {
  // Checked before the assignment, so a refused value leaves the field as it was. "--data-dir="
  // gets here with an empty value.
  if (value.empty()) return refusal;
  into = value;
  return {};
}

// clang-format off
const Flag<GameOptions> kGameFlags[] = {
  {"--fullscreen", nullptr, "start in fullscreen (Alt+Enter toggles it)",
   [](GameOptions& o, const std::string&) { o.display = GameOptions::Fullscreen; return std::string(); }},
  {"--window", nullptr, "start in a window (the default)",
   [](GameOptions& o, const std::string&) { o.display = GameOptions::Windowed; return std::string(); }},
  {"--scale", "N", "open the window at N x 640 x 480 (default: the largest that fits)",
   [](GameOptions& o, const std::string& value) {
     int n = 0;
     auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
     // from_chars stops at the first character that is no digit, so the test on `end` is what
     // refuses "2x", which parses as 2 with the x left over. An empty value or one too large for
     // an int sets `error`; "-1" parses and fails the range.
     if (error != std::errc() || end != value.data() + value.size() || n < 1 || n > 16)
       return "--scale needs a whole number from 1 to 16, not '" + Shown(value) + "'";
     o.scale = n;
     return std::string();
   }},
  {"--data-dir", "DIR", "keep scores.dat and screenshots in DIR (it must exist)",
   [](GameOptions& o, const std::string& value) { return Needed(o.dataFolder, value, "--data-dir needs a folder"); }},
  {"--mute", nullptr, "play without sound",
   [](GameOptions& o, const std::string&) { o.mute = true; o.sound = false; return std::string(); }},
  {"--sound", nullptr, "play with sound (the default; undoes a kept --mute)",
   [](GameOptions& o, const std::string&) { o.sound = true; o.mute = false; return std::string(); }},
  {"--sharp", nullptr, "a whole multiple where it fills 90 %, else a sharp 4:3 fill (the default)",
   [](GameOptions& o, const std::string&) { o.scaling = GameOptions::Sharp; return std::string(); }},
  {"--smooth", nullptr, "always fill the screen at 4:3, blending (default: a whole multiple where it fills 90 %)",
   [](GameOptions& o, const std::string&) { o.scaling = GameOptions::Smooth; return std::string(); }},
  {"--integer", nullptr, "only whole multiples of 640 x 480, black around them",
   [](GameOptions& o, const std::string&) { o.scaling = GameOptions::Integer; return std::string(); }},
  {"--record", "FILE", "write every key press of the session to FILE (replaced) as it is played",
   [](GameOptions& o, const std::string& value) { return Needed(o.recordFile, value, "--record needs a file name"); }},
  {"--play", "FILE", "play the session recorded in FILE at its pace; then the keyboard takes over",
   [](GameOptions& o, const std::string& value) { return Needed(o.playFile, value, "--play needs a file name"); }},
  {"--no-settings", nullptr, "neither read nor write the settings file (the window as the flags say)",
   [](GameOptions& o, const std::string&) { o.noSettings = true; return std::string(); }},
};

// The order of the rows is the order --help lists them in; reading does not depend on it, as flags
// are looked up by name.
const Flag<RunnerOptions> kRunnerFlags[] = {
  {"--data-dir", "DIR", "keep scores.dat in DIR (default: the current folder)",
   [](RunnerOptions& o, const std::string& value) { return Needed(o.dataFolder, value, "--data-dir needs a folder"); }},
  {"--screenshot", "FILE.png", "write the screen where the run stopped to FILE.png",
   [](RunnerOptions& o, const std::string& value) {
     if (value.empty()) return std::string("--screenshot needs a file name");
     // The file is written at the run's end: its folder must be there from the start.
     std::filesystem::path folder = Utf8Path(value).parent_path();
     // With an error code passed, is_directory returns false instead of throwing, so a folder that
     // cannot be examined is refused with the same message.
     std::error_code error;
     // A bare name such as "shot.png" has an empty parent path, which means the current folder,
     // and passes without a check.
     if (!folder.empty() && !std::filesystem::is_directory(folder, error))
       return "cannot write the screenshot '" + Shown(value) + "': its folder does not exist";
     o.screenshot = value;
     return std::string();
   }},
  {"--frames", "DIR", "write every presented frame as DIR/NNNNN.png",
   [](RunnerOptions& o, const std::string& value) { return Needed(o.frames, value, "--frames needs a folder"); }},
  {"--transcript", nullptr, "print every text written on the screen, then how the run ended",
   [](RunnerOptions& o, const std::string&) { o.transcript = true; return std::string(); }},
  {"--keys-file", "FILE", "read tokens from FILE here, in order with the others",
   [](RunnerOptions& o, const std::string& value) {
     if (value.empty()) return std::string("--keys-file needs a file name");
     // Goes into the same list as the tokens, which keeps their order: "A --keys-file f B" gives
     // three parts, the file in the middle. A repeated --keys-file therefore adds a part, where
     // other flags replace their earlier value.
     o.script.push_back({true, value});
     return std::string();
   }},
  {"--record", "FILE", "write the run's presses to FILE as a recording",
   [](RunnerOptions& o, const std::string& value) { return Needed(o.record, value, "--record needs a file name"); }},
  {"--key-names", nullptr, "list every key name of the tokens with its X11 keysym and browser code, and exit",
   [](RunnerOptions& o, const std::string&) { o.listKeyNames = true; return std::string(); }},
};
// clang-format on

// How one program reads its command line: its name, usage line and flags, and what becomes of an
// argument that is no flag (an error text, or empty once it is taken).
template <typename Options>
struct Program {
  const char* name;
  const char* usage;
  std::span<const Flag<Options>> flags;
  // Gets the argument as it was typed, with any "=" part still in it.
  std::string (*other)(Options& options, const std::string& argument);
  std::string (*help)();
};

constexpr const char* kGameUsage = "usage: vantorisk [--help] [--version] [FLAG ...]\n";
constexpr const char* kRunnerUsage =
    "usage: vantorisk-replay [--version] [--data-dir DIR] [--screenshot FILE.png] [--frames DIR] [--transcript]\n"
    "                        [--keys-file FILE] [--record FILE] [--key-names] [TOKEN ...]\n";

// Starts from a fresh outcome, so the options set so far and a --help already seen are dropped: a
// bad argument wins over both.
template <typename Options>
CommandLine<Options> Refuse(const Program<Options>& program, const std::string& message) {
  CommandLine<Options> line;
  line.run = false;
  line.exitStatus = 2;
  line.err = std::string(program.name) + ": " + message + "\n" + program.usage + "Try '" + program.name +
             " --help' for the flags.\n";
  return line;
}

// The pointer returned leads into the static flag table, so it stays valid after the call; nullptr
// means no flag has exactly this name.
template <typename Options>
const Flag<Options>* FindFlag(const Program<Options>& program, const std::string& name) {
  for (const Flag<Options>& flag : program.flags) {
    if (name == flag.name) return &flag;
  }
  return nullptr;
}

// The flags as --help lists them, one a line, after --help and --version.
template <typename Options>
std::string FlagLines(std::span<const Flag<Options>> flags) {
  // Read answers these two itself and they stand in no table, so their help rows are added by
  // hand.
  std::vector<std::pair<std::string, const char*>> rows = {{"--help", "show this text and exit"},
                                                           {"--version", "show the version and exit"}};
  for (const Flag<Options>& flag : flags)
    rows.emplace_back(flag.valueName ? std::string(flag.name) + " " + flag.valueName : flag.name, flag.help);
  // The 4 added to each row covers two spaces of indent and at least two before the help. The
  // runner's longest row, "--screenshot FILE.png", has 21 characters and widens the column to 25;
  // the game's longest has 14 and leaves it at 20.
  std::size_t width = 20;
  for (const auto& row : rows) width = std::max(width, row.first.size() + 4);
  std::string text;
  // Each row is copied, as its left part is indented and padded in place. The width exceeds every
  // indented row, so resize only pads and never cuts.
  for (auto [left, help] : rows) {
    left = "  " + left;
    left.resize(width, ' ');
    text += left + help + "\n";
  }
  return text;
}

// The one reader: the arguments in order, each a flag of the table (its value attached or next), --help,
// --version, or another argument for the program.
template <typename Options>
CommandLine<Options> Read(const Program<Options>& program, const std::vector<std::string>& arguments) {
  CommandLine<Options> line;
  std::string asked;  // --help or --version: answered once every argument has been checked
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::string value;
    bool attached = false;  // --flag=VALUE
    // Only an argument that starts with "--" is split, and only at its first "=": "--record=a=b"
    // gives the value "a=b", while a token such as "a=b" stays whole.
    if (std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      attached = true;
    }
    if (name == "--help" || name == "-h" || name == "--version") {
      if (attached) return Refuse(program, name + " takes no value");
      // The first of the two asked for is the one answered. The loop goes on, so a bad argument
      // further along still ends in a refusal.
      if (asked.empty()) asked = name;
      continue;
    }
    const Flag<Options>* flag = FindFlag(program, name);
    if (!flag) {
      // The length test lets a bare "--" through to the program's own handler: the runner keeps it
      // as a token, the game refuses it there.
      if (name.size() > 2 && name.rfind("--", 0) == 0) return Refuse(program, "unknown flag '" + Shown(name) + "'");
      if (std::string error = program.other(line.options, arguments[i]); !error.empty()) return Refuse(program, error);
      continue;
    }
    // An attached value counts even when empty, so "--data-dir=" does not take the next argument
    // but is left to `apply` to refuse.
    if (flag->valueName && !attached) {
      if (i + 1 >= arguments.size())
        return Refuse(program, name + " needs a value (" + name + " " + flag->valueName + ")");
      // Moving `i` on keeps the value from being read again as an argument of its own. It is taken
      // whatever it looks like: after "--record", even "--mute" is a file name.
      value = arguments[++i];
    } else if (!flag->valueName && attached) {
      return Refuse(program, name + " takes no value");
    }
    // Applied at once and in order, which is what lets a later flag override an earlier one.
    if (std::string error = flag->apply(line.options, value); !error.empty()) return Refuse(program, error);
  }
  // The exit status stays 0 here, unlike in Refuse, and the text goes to `out` rather than `err`.
  if (!asked.empty()) {
    line.run = false;
    line.help = asked != "--version";
    line.out = asked == "--version" ? std::string(program.name) + " " VANTORISK_VERSION "\n" : program.help();
  }
  return line;
}

// The game takes flags only.
std::string NoPositional(GameOptions&, const std::string& argument) {
  // Read has already refused longer names starting with "--", so what arrives here with a dash is
  // "-", "--" or a single-dash argument such as "-x".
  if (argument.rfind("-", 0) == 0) return "unknown flag '" + Shown(argument) + "'";
  return "unexpected argument '" + Shown(argument) + "' (the game takes only flags)";
}

// The runner's other arguments are tokens, each argument possibly several.
std::string Tokens(RunnerOptions& options, const std::string& argument) {
  // Stored as text and not checked, so this handler refuses nothing; an argument such as "-x"
  // becomes part of the script as well.
  options.script.push_back({false, argument});
  return {};
}

// The values follow the field order of Program. The flag table is held as a span, not copied, so
// it has to outlive this object, as a namespace-scope array does.
const Program<GameOptions> kGame{"vantorisk", kGameUsage, kGameFlags, NoPositional, GameHelpText};
const Program<RunnerOptions> kRunner{"vantorisk-replay", kRunnerUsage, kRunnerFlags, Tokens, RunnerHelpText};

}  // namespace

// The flag lines come from the table, but the keys below are written out by hand and must be kept
// in step with the game.
std::string GameHelpText() {
  std::string text = kGameUsage;
  text += "\nGuide the walker across the field to the exit; every row hides a bomb.\n\nFlags:\n";
  text += FlagLines<GameOptions>(kGameFlags);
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

std::string RunnerHelpText() {
  std::string text = kRunnerUsage;
  text += "\nRuns the game headless on a virtual clock, its keys taken from the tokens (see vantorisk-replay(6)).\n";
  text += "\nFlags:\n" + FlagLines<RunnerOptions>(kRunnerFlags);
  text +=
      "\nThe screenshot and the frames are the program's screen as it drew it: no text cursor (the window and\n"
      "the page draw the line input's blinking cursor over their pictures, never into the screen).\n";
  return text;
}

// Starts with a line break, so a blank line separates it from the help text it is appended to.
std::string HelpPlacesText(const std::string& dataFolder, const std::string& settingsFile) {
  return "\nScores and screenshots: " + dataFolder +
         "\nSettings: " + (settingsFile.empty() ? std::string("none (not read, not written)") : settingsFile) + "\n";
}

// The reader starts at index 0, so the program's own name must be left out, or it would be refused
// as an unexpected argument.
GameCommandLine ParseGameCommandLine(const std::vector<std::string>& arguments) { return Read(kGame, arguments); }

RunnerCommandLine ParseRunnerCommandLine(const std::vector<std::string>& arguments) { return Read(kRunner, arguments); }
