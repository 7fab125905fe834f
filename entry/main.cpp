// The game's entry: the command line and the kept settings, then the run; exit status 0 however the run ends.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "device/backend_kit/settings_file.h"
#include "device/file_system.h"
#include "device/journal.h"
#include "device/keys/key_script.h"
#include "device/shown.h"

#include "device/sdl/window.h"
#include "scores/scores.h"
#include "shell/command_line.h"
#include "shell/memory_reserve.h"
#include "shell/shell.h"
#include "shell/signals.h"

namespace {

// Reads a recording for --play; false, with the reason, when it cannot be read or has a bad token.
bool LoadRecording(const std::string& path, KeyScript& script, std::string& error) {
  std::string text, note;
  if (!ReadKeysFile(path, "recording", text, error, note)) return false;
  if (!note.empty()) std::fprintf(stderr, "vantorisk: %s\n", note.c_str());
  if (!ParseKeyScript({text}, script, error, {"the recording '" + Shown(path) + "'"})) return false;
  return true;
}

// Departure: the player names the data folder, so one that is not there is refused before the window
// opens, on stderr with status 2 as any other bad flag value, instead of a "Path not found" report in it.
bool DataFolderExists(const GameOptions& options, const std::string& folder) {
  const char* from = !options.dataFolder.empty()                      ? "--data-dir"
                     : !HostEnvironment("VANTORISK_DATA_DIR").empty() ? "VANTORISK_DATA_DIR"
                                                                      : nullptr;
  if (!from) return true;  // the default folder is made when missing
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(Utf8Path(folder), error);
  if (std::filesystem::is_directory(status)) return true;
  std::string why = std::filesystem::exists(status) ? "not a folder" : error ? error.message() : "not there";
  std::fprintf(stderr, "vantorisk: the data folder '%s' given by %s cannot be used: %s\n", Shown(folder).c_str(), from,
               why.c_str());
  return false;
}

// The settings kept from the last run, with the flags over them for this one.
// Departure: the DOS game had no configuration; the desktop game keeps its window between runs.
struct KeptSettings {
  std::string path;       // empty: none read or written
  bool writable = false;  // a file that could not be read or was malformed is left as it is
  StoredSettings stored;
};

KeptSettings ReadKeptSettings(const GameOptions& options) {
  KeptSettings kept;
  if (options.noSettings) return kept;
  kept.path = DefaultSettingsPath();
  if (kept.path.empty()) return kept;
  // Departure: a game killed between its write and its rename left settings.ini.new-* behind for good.
  // The next start removes those that are stale.
  RemoveStaleSettingsCopies(kept.path);
  std::string error;
  switch (ReadSettingsFile(kept.path, kept.stored, error)) {
    case SettingsRead::Missing:  // the first run
    case SettingsRead::Read: kept.writable = true; break;
    case SettingsRead::Refused:
      std::fprintf(stderr, "vantorisk: the settings file '%s' is ignored and left as it is: %s\n",
                   Shown(kept.path).c_str(), error.c_str());
      kept.stored = StoredSettings{};
      break;
  }
  return kept;
}

// The window's start as the settings and the flags give it.
void ApplySettings(const GameOptions& options, KeptSettings& kept) {
  StoredSettings& stored = kept.stored;
  if (options.display != GameOptions::DefaultDisplay) stored.fullscreen = options.display == GameOptions::Fullscreen;
  if (options.scaling == GameOptions::Sharp) stored.scaling = StoredScaling::Sharp;
  if (options.scaling == GameOptions::Integer) stored.scaling = StoredScaling::Integer;
  if (options.scaling == GameOptions::Smooth) stored.scaling = StoredScaling::Smooth;
  if (options.mute || options.sound) stored.mute = options.mute;
  SetWindowStart(stored.fullscreen, options.scale);
  if (stored.hasSize) SetWindowRestore({stored.width, stored.height, stored.hasPosition, stored.x, stored.y});
  SetMuted(stored.mute);
  SetFitRule(stored.scaling == StoredScaling::Smooth    ? FitRule::Smooth
             : stored.scaling == StoredScaling::Integer ? FitRule::WholeOnly
                                                        : FitRule::Sharp);
}

// Once the window has closed: the file replaced with the window as it was then.
void WriteKeptSettings(KeptSettings& kept) {
  WindowGeometry geometry;
  bool fullscreen = false;
  if (!kept.writable || kept.path.empty() || !LastWindow(geometry, fullscreen)) return;
  StoredSettings& stored = kept.stored;
  stored.hasSize = true;
  stored.width = std::clamp(geometry.width, kSmallestStoredSide, kLargestStoredSide);
  stored.height = std::clamp(geometry.height, kSmallestStoredSide, kLargestStoredSide);
  stored.hasPosition = geometry.placed;
  stored.x = std::clamp(geometry.x, -kFarthestStoredPosition, kFarthestStoredPosition);
  stored.y = std::clamp(geometry.y, -kFarthestStoredPosition, kFarthestStoredPosition);
  stored.fullscreen = fullscreen;
  std::string error;
  if (!WriteSettingsFile(kept.path, stored, error))
    std::fprintf(stderr, "vantorisk: the settings file '%s' is not written: %s\n", Shown(kept.path).c_str(),
                 error.c_str());
}

int Run(int argc, char** argv) {
  GameCommandLine line = ParseGameCommandLine(HostArguments(argc, argv));
  const GameOptions& options = line.options;
  std::string folder = options.dataFolder.empty() ? DefaultDataFolder() : options.dataFolder;
  if (line.help) line.out += HelpPlacesText(folder, options.noSettings ? "" : DefaultSettingsPath());
  std::fputs(line.out.c_str(), stdout);
  std::fputs(line.err.c_str(), stderr);
  // Departure: --help and --version into a full device exited 0 as if they had been read; what they
  // print must reach its reader.
  if (!line.run && !line.out.empty() && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
    std::fprintf(stderr, "vantorisk: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  if (!line.run) return line.exitStatus;
  if (!DataFolderExists(options, folder)) return 2;
  std::string error;
  KeyScript script;
  if (!options.playFile.empty() && !LoadRecording(options.playFile, script, error)) {
    std::fprintf(stderr, "vantorisk: %s\n", error.c_str());
    return 2;
  }
  if (options.dataFolder.empty())
    UseDefaultDataFolder();
  else
    SetDataFolder(options.dataFolder);
  SetScreenshotFolder(DataFolder());
  KeptSettings kept = ReadKeptSettings(options);
  ApplySettings(options, kept);
  if (!options.playFile.empty()) {
    SetPlaybackName(options.playFile);
    StartPlayback(std::move(script));
  }
  if (!options.recordFile.empty() && !StartRecording(options.recordFile, error, ScoreFilePath())) {
    std::fprintf(stderr, "vantorisk: %s\n", error.c_str());
    return 2;
  }
  RunOutcome outcome = RunProgram();
  StopRecording();
  WriteKeptSettings(kept);
  // The farewell stays on the console, as it did once the program had ended.
  if (outcome.kind == RunOutcome::Farewell)
    for (const char* farewell : kFarewellLines) std::printf("%s\n", farewell);
  // Without a display the start-up failure's message goes to the console; once the window is
  // gone, so does the ending's report, which it showed.
  if (outcome.atStartUp || outcome.kind == RunOutcome::Failure || outcome.kind == RunOutcome::Break)
    std::fprintf(stderr, "%s\n", outcome.report.c_str());
  // Departure: the DOS game exited 0 without its display, a failure reported as success; a launcher
  // or a script is told that the game never ran. The window starts only without memory or a display.
  if (outcome.atStartUp && outcome.message == "Device unavailable") return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardOutput(true);
  if (!ReserveMemoryForTheEnding()) {
    // Out of memory before anything ran: no exception could be thrown for it.
    std::fputs("Out of memory\n", stderr);
    return 0;
  }
  IgnoreFileSizeSignal();
  IgnoreBrokenPipe();
  HangUpAsTerminate();
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory ran out before the window opened (reading a recording): the start-up failure's message.
    std::fputs("Out of memory\n", stderr);
    return 0;
  }
}
