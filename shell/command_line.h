// The game's command line: its flags, their help text, and what they ask of the window.
#pragma once

#include <string>
#include <vector>

// What the flags ask for; the defaults are a run without flags.
struct GameOptions {
  enum Display { DefaultDisplay, Fullscreen, Windowed } display = DefaultDisplay;
  int scale = 0;            // the window at scale x 640 x 480; 0: the largest that fits the desktop
  std::string dataFolder;   // empty: the default data folder
  bool mute = false;        // --mute: no sound this run, and kept so
  bool sound = false;       // --sound: a kept --mute undone
  bool smooth = false;      // fullscreen and large windows filled at 4:3, blended, instead of whole factors only
  std::string recordFile;   // write the session's presses here as they come
  std::string playFile;     // play this recording back instead of listening to the keyboard
  bool noSettings = false;  // neither read nor write the settings file
};

// The outcome of reading the arguments: run the game with `options`, or exit at once with `exitStatus`
// after writing `out` to stdout and `err` to stderr (--help, --version, a bad flag).
struct GameCommandLine {
  bool run = true;
  bool help = false;  // --help was asked for: the entry adds where the files are
  int exitStatus = 0;
  std::string out, err;
  GameOptions options;
};

// `arguments` are argv[1] onwards. "--flag VALUE" and "--flag=VALUE" are the same.
GameCommandLine ParseGameCommandLine(const std::vector<std::string>& arguments);

// The text --help prints: the flags, then the game's keys.
std::string GameHelpText();

// The lines that end --help: the data folder and the settings file in use (empty: none).
std::string HelpPlacesText(const std::string& dataFolder, const std::string& settingsFile);
