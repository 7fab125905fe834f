// The score file's place, the start-up check, and the list and clear screens.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "device/input.h"
#include "device/screen.h"
#include "scores/scores.h"
#include "scores/text_file.h"

namespace {

std::string dataFolder = ".";

// Makes the folder and its missing parents; a folder that cannot be made shows up at the open.
void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0777);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

void SetDataFolder(std::string folder) { dataFolder = std::move(folder); }

void UseDefaultDataFolder() {
  // Empty counts as unset, as for XDG_DATA_HOME: "" + "/scores.dat" would be a file at the root.
  if (const char* chosen = std::getenv("VANTORISK_DATA_DIR"); chosen && *chosen) {
    // Used as it is: a folder that does not exist is the player's mistake, reported at start-up.
    dataFolder = chosen;
    return;
  }
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Without HOME, the home folder the user database gives, as a shell's ~ would.
  if (!home || !*home)
    if (const passwd* user = getpwuid(getuid())) home = user->pw_dir;
  if (xdg && *xdg)
    dataFolder = std::string(xdg) + "/vantorisk";
  else if (home && *home)
    dataFolder = std::string(home) + "/.local/share/vantorisk";
  else
    dataFolder = ".";
  MakeFolders(dataFolder);
}

std::string DataFolder() { return dataFolder; }

std::string ScoreFilePath() { return dataFolder + "/scores.dat"; }

void EnsureScoreFile() {
  TextFile file = OpenTextFile(ScoreFilePath(), TextFileMode::Append);
  CloseTextFile(file);
}

void ShowScores() {
  ClearScreen();
  TextFile file = OpenTextFile(ScoreFilePath(), TextFileMode::Input);
  DrawStarField(1000, 639, 479);
  LocateText(1, 35), PrintLine("HIGHSCORES");
  LocateText(2, 1);
  while (!FileAtEnd(file)) PrintLine(FileReadItem(file));
  SleepSeconds(0);
  CloseTextFile(file);
}

void ClearScores() {
  ClearScreen();
  TextFile file = OpenTextFile(ScoreFilePath(), TextFileMode::Output);
  CloseTextFile(file);
  LocateText(1, 30), PrintLine("Completed");
}
