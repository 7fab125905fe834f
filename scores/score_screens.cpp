// The score file's place, the start-up check, and the list and clear screens.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/file_system.h"
#include "device/input.h"
#include "device/screen.h"
#include "scores/scores.h"
#include "scores/text_file.h"

namespace {

std::string dataFolder = ".";

}  // namespace

void SetDataFolder(std::string folder) { dataFolder = std::move(folder); }

std::string DefaultDataFolder() {
  // Empty counts as unset: "" + "/scores.dat" would be a file at the root.
  if (std::string chosen = HostEnvironment("VANTORISK_DATA_DIR"); !chosen.empty()) return chosen;
  std::string home = HostDataHome();
  return home.empty() ? "." : HostJoinPath(home, "vantorisk");
}

void UseDefaultDataFolder() {
  dataFolder = DefaultDataFolder();
  // The player's own folder is used as it is: one that does not exist is refused before the start.
  if (!HostEnvironment("VANTORISK_DATA_DIR").empty()) return;
  HostMakeFolders(dataFolder);
}

std::string DataFolder() { return dataFolder; }

std::string ScoreFilePath() { return HostJoinPath(dataFolder, "scores.dat"); }

void EnsureScoreFile() {
  TextFile file = OpenTextFile(ScoreFilePath(), TextFileMode::Append);
  CloseTextFile(file);
}

void ShowScores() {
  ClearScreen();
  TextFile file = OpenTextFile(ScoreFilePath(), TextFileMode::Input);
  DrawStarField(1000, 639, 479);
  LocateText(1, 35);
  PrintLine("HIGHSCORES");
  LocateText(2, 1);
  while (!FileAtEnd(file)) PrintLine(FileReadItem(file));
  SleepSeconds(0);
  CloseTextFile(file);
}

void ClearScores() {
  ClearScreen();
  TextFile file = OpenTextFile(ScoreFilePath(), TextFileMode::Output);
  CloseTextFile(file);
  LocateText(1, 30);
  PrintLine("Completed");
}
