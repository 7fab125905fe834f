// The command lines of the game and of the runner: one table of flags each, read by one reader, with their help text.
#pragma once

#include <string>
#include <vector>

// What the game's flags ask for; the defaults are a run without flags.
struct GameOptions {
  enum Display { DefaultDisplay, Fullscreen, Windowed } display = DefaultDisplay;
  int scale = 0;           // the window at scale x 640 x 480; 0: the largest that fits the desktop
  std::string dataFolder;  // empty: the default data folder
  bool mute = false;       // --mute: no sound this run, and kept so
  bool sound = false;      // --sound: a kept --mute undone
  // How fullscreen and large windows show the picture: a whole multiple of 640 x 480 where it fills
  // 90 % of the space, else the space filled at 4:3 with sharp blending; whole multiples only; or
  // always the space filled at 4:3. Default: as the settings file says, else Sharp.
  enum Scaling { DefaultScaling, Sharp, Integer, Smooth } scaling = DefaultScaling;
  std::string recordFile;   // write the session's presses here as they come
  std::string playFile;     // play this recording back, then hand over to the keyboard
  bool noSettings = false;  // neither read nor write the settings file
};

// What the runner's flags and tokens ask for.
struct RunnerOptions {
  std::string dataFolder = ".";
  std::string screenshot;  // the last screen as a PNG
  std::string frames;      // a folder for every presented frame
  std::string record;      // the run's presses as a recording
  bool transcript = false;
  bool listKeyNames = false;  // print the key names the tokens know, and exit
  // The script in the order given: tokens, and keys files (`file`) to be read in their place.
  struct Part {
    bool file = false;
    std::string text;
  };
  std::vector<Part> script;
};

// The outcome of reading the arguments: go on with `options`, or exit at once with `exitStatus`
// after writing `out` to stdout and `err` to stderr (--help, --version, a bad argument).
template <typename Options>
struct CommandLine {
  bool run = true;
  bool help = false;  // --help was asked for: the game's entry adds where its files are
  int exitStatus = 0;
  std::string out;
  std::string err;
  Options options;
};
using GameCommandLine = CommandLine<GameOptions>;
using RunnerCommandLine = CommandLine<RunnerOptions>;

// `arguments` are argv[1] onwards. "--flag VALUE" and "--flag=VALUE" are the same; a later flag
// overrides an earlier one; --help and --version are answered once every argument has been checked.
GameCommandLine ParseGameCommandLine(const std::vector<std::string>& arguments);

// The same for the runner, whose other arguments are key-script tokens.
RunnerCommandLine ParseRunnerCommandLine(const std::vector<std::string>& arguments);

// The text --help prints: the flags, then (for the game) its keys.
std::string GameHelpText();
std::string RunnerHelpText();

// The lines that end the game's --help: the data folder and the settings file in use (empty: none).
std::string HelpPlacesText(const std::string& dataFolder, const std::string& settingsFile);
