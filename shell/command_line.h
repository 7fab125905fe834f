// The game's command line: its flags, their help text, and what they ask of the window.
#pragma once

#include <string>
#include <vector>

// What the flags ask for; the defaults are a run without flags.
struct GameOptions {
  enum Display { DefaultDisplay, Fullscreen, Windowed } display = DefaultDisplay;
  int scale = 0;           // the window at scale x 640 x 480; 0: the largest that fits the desktop
  std::string dataFolder;  // empty: the default data folder
  bool mute = false;
  // How fullscreen and large windows show the picture: a whole multiple of 640 x 480 where it fills
  // 90 % of the space, else the space filled at 4:3 with sharp blending; whole multiples only; or
  // always the space filled at 4:3.
  enum Scaling { Sharp, Integer, Smooth } scaling = Sharp;
  std::string recordFile;  // write the session's presses here as they come
  std::string playFile;    // play this recording back instead of listening to the keyboard
};

// The outcome of reading the arguments: run the game with `options`, or exit at once with `exitStatus`
// after writing `out` to stdout and `err` to stderr (--help, --version, a bad flag).
struct GameCommandLine {
  bool run = true;
  int exitStatus = 0;
  std::string out, err;
  GameOptions options;
};

// `arguments` are argv[1] onwards. "--flag VALUE" and "--flag=VALUE" are the same.
GameCommandLine ParseGameCommandLine(const std::vector<std::string>& arguments);

// The text --help prints: the flags, then the game's keys.
std::string GameHelpText();
