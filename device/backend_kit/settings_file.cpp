// The desktop game's settings file: parsed line by line, written whole beside the old one and renamed over it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/backend_kit/settings_file.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "device/file_system.h"
#include "device/shown.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool ParseWhole(std::string_view value, int lowest, int highest, int& number) {
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  return error == std::errc() && end == value.data() + value.size() && number >= lowest && number <= highest;
}

bool ParseYesNo(std::string_view value, bool& flag) {
  if (value == "yes")
    flag = true;
  else if (value == "no")
    flag = false;
  else
    return false;
  return true;
}

// One number of the file: its key, its limits and where it goes.
struct NumberKey {
  const char* key;
  int lowest;
  int highest;
  int StoredSettings::*field;
};

constexpr NumberKey kNumberKeys[] = {
    {"window_width", kSmallestStoredSide, kLargestStoredSide, &StoredSettings::width},
    {"window_height", kSmallestStoredSide, kLargestStoredSide, &StoredSettings::height},
    {"window_x", -kFarthestStoredPosition, kFarthestStoredPosition, &StoredSettings::x},
    {"window_y", -kFarthestStoredPosition, kFarthestStoredPosition, &StoredSettings::y},
};

constexpr struct {
  const char* key;
  bool StoredSettings::*field;
} kYesNoKeys[] = {
    {"fullscreen", &StoredSettings::fullscreen},
    {"mute", &StoredSettings::mute},
};

// Sets `error` and answers false, for a refusal in one statement.
bool Refuse(std::string& error, std::string why) {
  error = std::move(why);
  return false;
}

std::string Quoted(std::string_view text) { return "'" + Shown(text) + "'"; }

// What a host failure means, in a few words for the one stderr line.
const char* Described(HostError error) {
  switch (error) {
    case HostError::None: return "no error";
    case HostError::NotFound: return "not found";
    case HostError::NoFolder: return "its folder is missing or not a folder";
    case HostError::Refused: return "access refused, or not a regular file";
    case HostError::Busy: return "in use by another program";
    case HostError::NoSpace: return "no room left";
    case HostError::ReadOnly: return "the medium is read-only";
    case HostError::NotReady: return "the drive is not ready";
    case HostError::BadMedium: return "the medium cannot be read";
    case HostError::NoUnit: return "no such device";
    case HostError::DeviceFault: return "a device error";
    case HostError::Other: break;
  }
  return "it cannot be used";
}

// The file replaced by `text`: the new text is written whole beside it, flushed to the disk, and only
// then renamed over it, so that a crash or a full disk leaves the old file or the new one, never half.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& error) {
  // A name of this write's own, so that two games closing at once never write into one file.
  std::string beside = path + ".new-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  std::error_code ignored;
  HostFile file = kNoHostFile;
  // Departure: the file beside was opened as any file, so a link planted at its name was written
  // through. It is created anew, never opened where something is already there.
  HostError failed = HostCreateNewFile(beside, file);
  if (failed == HostError::None) {
    failed = HostWriteAt(file, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 0);
    if (failed == HostError::None) failed = HostFlushFile(file);
    HostError closed = HostCloseFile(file);
    if (failed == HostError::None) failed = closed;
  }
  if (failed != HostError::None) {
    std::filesystem::remove(Utf8Path(beside), ignored);
    return Refuse(error, Described(failed));
  }
  std::error_code renamed;
  std::filesystem::rename(Utf8Path(beside), Utf8Path(path), renamed);
  if (renamed) {
    std::filesystem::remove(Utf8Path(beside), ignored);
    return Refuse(error, renamed.message());
  }
  return true;
}

}  // namespace

bool ParseSettings(std::string_view text, StoredSettings& settings, std::string& error) {
  StoredSettings read;
  bool seen[4] = {};  // window_width, window_height, window_x, window_y
  int number = 0;
  for (std::size_t start = 0, line = 1; start < text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view whole = Trimmed(text.substr(start, end - start));
    start = end + 1;
    std::string at = "line " + std::to_string(line) + ": ";
    if (whole.empty() || whole[0] == '#' || whole[0] == ';') continue;
    std::size_t equals = whole.find('=');
    if (equals == std::string_view::npos) return Refuse(error, at + Quoted(whole) + " is not key = value");
    std::string_view key = Trimmed(whole.substr(0, equals)), value = Trimmed(whole.substr(equals + 1));
    if (key.empty()) return Refuse(error, at + Quoted(whole) + " has no key before its =");
    for (std::size_t i = 0; i < std::size(kNumberKeys); ++i) {
      const NumberKey& k = kNumberKeys[i];
      if (key != k.key) continue;
      if (!ParseWhole(value, k.lowest, k.highest, number))
        return Refuse(error, at + k.key + " needs a whole number from " + std::to_string(k.lowest) + " to " +
                                 std::to_string(k.highest) + ", not " + Quoted(value));
      read.*k.field = number;
      seen[i] = true;
    }
    for (const auto& k : kYesNoKeys) {
      if (key != k.key) continue;
      if (!ParseYesNo(value, read.*k.field))
        return Refuse(error, at + k.key + " needs yes or no, not " + Quoted(value));
    }
    if (key == "scaling") {
      if (value == "sharp") {
        read.scaling = StoredScaling::Sharp;
      } else if (value == "integer") {
        read.scaling = StoredScaling::Integer;
      } else if (value == "smooth") {
        read.scaling = StoredScaling::Smooth;
      } else {
        return Refuse(error, at + "scaling needs sharp, integer or smooth, not " + Quoted(value));
      }
    }
    // Any other key is a later version's: left to it.
  }
  if (seen[0] != seen[1]) return Refuse(error, "window_width and window_height come together");
  if (seen[2] != seen[3]) return Refuse(error, "window_x and window_y come together");
  read.hasSize = seen[0];
  read.hasPosition = seen[2];
  settings = read;
  return true;
}

std::string FormatSettings(const StoredSettings& settings) {
  std::string text =
      "# VANTORISK II settings, written when the window closes. A flag on the command line overrides\n"
      "# its setting for that run; --no-settings neither reads nor writes this file.\n";
  if (settings.hasSize) {
    text += "window_width = " + std::to_string(settings.width) + "\n";
    text += "window_height = " + std::to_string(settings.height) + "\n";
  }
  if (settings.hasPosition) {
    text += "window_x = " + std::to_string(settings.x) + "\n";
    text += "window_y = " + std::to_string(settings.y) + "\n";
  }
  text += std::string("fullscreen = ") + (settings.fullscreen ? "yes" : "no") + "\n";
  const char* scaling = settings.scaling == StoredScaling::Smooth    ? "smooth"
                        : settings.scaling == StoredScaling::Integer ? "integer"
                                                                     : "sharp";
  text += std::string("scaling = ") + scaling + "\n";
  text += std::string("mute = ") + (settings.mute ? "yes" : "no") + "\n";
  return text;
}

std::string DefaultSettingsPath() {
  std::string home = HostConfigHome();
  return home.empty() ? "" : HostJoinPath(HostJoinPath(home, "vantorisk"), "settings.ini");
}

SettingsRead ReadSettingsFile(const std::string& path, StoredSettings& settings, std::string& error) {
  HostFile file = kNoHostFile;
  HostStep step;
  HostError failed = HostOpenFile(path, HostAccess::Read, false, file, step);
  // The first run: no file, perhaps no folder yet.
  if (failed == HostError::NotFound || (failed == HostError::NoFolder && !HostFolderOfPathExists(path)))
    return SettingsRead::Missing;
  std::string text;
  std::int64_t length = 0;
  // Far more than the game ever writes: a larger file is something else.
  constexpr std::int64_t kLargest = 64 * 1024;
  if (failed == HostError::None) failed = HostFileLength(file, length);
  if (failed == HostError::None && length > kLargest) {
    HostCloseFile(file);
    error = "larger than 64 KiB";
    return SettingsRead::Refused;
  }
  if (failed == HostError::None) {
    text.resize(static_cast<std::size_t>(length));
    std::size_t got = 0;
    failed = HostReadAt(file, reinterpret_cast<std::uint8_t*>(text.data()), text.size(), 0, got);
    text.resize(got);
  }
  if (file != kNoHostFile) HostCloseFile(file);
  if (failed != HostError::None) {
    error = Described(failed);
    return SettingsRead::Refused;
  }
  if (!ParseSettings(text, settings, error)) return SettingsRead::Refused;
  return SettingsRead::Read;
}

bool WriteSettingsFile(const std::string& path, const StoredSettings& settings, std::string& error) {
  std::error_code failed;
  std::filesystem::path named = Utf8Path(path), target = named;
  // Departure: a linked settings file became a regular file in the link's place. The file the link
  // names is replaced, and the link kept.
  for (int links = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(target, failed)); ++links) {
    std::filesystem::path to = std::filesystem::read_symlink(target, failed);
    if (failed || links == 40) return Refuse(error, "its link cannot be followed");
    target = to.is_absolute() ? to : target.parent_path() / to;
  }
  // Departure: a read-only settings file was replaced all the same; the player made it so to keep it.
  std::filesystem::file_status status = std::filesystem::status(target, failed);
  using std::filesystem::perms;
  if (std::filesystem::exists(status) &&
      (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none)
    return Refuse(error, "it is read-only, so it is left as it is");
  std::string folder = Utf8Name(target.parent_path());
  if (!folder.empty()) HostMakeFolders(folder);
  return ReplaceFile(Utf8Name(target), FormatSettings(settings), error);
}

void RemoveStaleSettingsCopies(const std::string& path) {
  std::filesystem::path named = Utf8Path(path);
  std::string prefix = Utf8Name(named.filename()) + ".new-";
  std::error_code failed;
  auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : std::filesystem::directory_iterator(named.parent_path(), failed)) {
    std::string name = Utf8Name(entry.path().filename());
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
      continue;
    // A copy younger than this may be another game's, closing at this moment; a link is never the game's.
    std::error_code ignored;
    bool link = std::filesystem::is_symlink(entry.symlink_status(ignored));
    auto written = std::filesystem::last_write_time(entry.path(), ignored);
    if (!link && (ignored || now - written < kStaleSettingsCopy)) continue;
    std::filesystem::remove(entry.path(), ignored);
  }
}
