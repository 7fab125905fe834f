// The desktop game's settings file: key = value lines read and written, and replaced atomically.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <chrono>
#include <string>
#include <string_view>

// How the picture fills a large window: a whole multiple where it fills 90 %, else a sharp fill; whole
// multiples only; or always a blended fill.
enum class StoredScaling { Sharp, Integer, Smooth };

// What the window was like when it last closed. A size or a position is used only when both of its
// numbers were in the file.
struct StoredSettings {
  bool hasSize = false;
  int width = 0;
  int height = 0;
  bool hasPosition = false;
  int x = 0;
  int y = 0;
  bool fullscreen = false;
  StoredScaling scaling = StoredScaling::Sharp;
  bool mute = false;
};

// The limits of the window's numbers in the file.
inline constexpr int kSmallestStoredSide = 64;
inline constexpr int kLargestStoredSide = 16384;
inline constexpr int kFarthestStoredPosition = 32767;

// Reads the file's text: "key = value" lines, blank lines and lines starting with # or ; skipped, keys
// of a later version skipped too. False, with `error` naming the line ("line 3: ..."), for a line
// without "=", an empty key, a value out of range or a size or position given by half.
bool ParseSettings(std::string_view text, StoredSettings& settings, std::string& error);

// The file's text for these settings; ParseSettings reads it back to the same.
std::string FormatSettings(const StoredSettings& settings);

// $XDG_CONFIG_HOME/vantorisk/settings.ini, or ~/.config/vantorisk/settings.ini; empty without either.
std::string DefaultSettingsPath();

enum class SettingsRead { Missing, Read, Refused };

// Reads `path`: Missing when there is no such file, Refused (with `error` saying why) when it cannot be
// read or is malformed; `settings` is filled only on Read.
SettingsRead ReadSettingsFile(const std::string& path, StoredSettings& settings, std::string& error);

// Replaces `path` with these settings: written beside it, flushed to disk, then renamed over it, so the
// file is always the old one or the new one whole. Makes the folder when missing. False, with `error`,
// when it cannot; the old file is then as it was.
bool WriteSettingsFile(const std::string& path, const StoredSettings& settings, std::string& error);

// A copy of the file left beside it (settings.ini.new-<time>) by a game killed between its write and its
// rename is stale once this old; a younger one may be another game's write under way.
inline constexpr std::chrono::seconds kStaleSettingsCopy{60};

// Removes the stale copies beside `path`, at the start: they are nobody's any more.
void RemoveStaleSettingsCopies(const std::string& path);
