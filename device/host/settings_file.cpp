// The desktop game's settings file: parsed line by line, written whole beside the old one and renamed over it.
#include "device/host/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "device/host/key_script.h"

namespace {

// Counting \r as blank lets files with CRLF line ends parse. The result is a view into `text`, so
// it lives no longer than that.
std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The end check refuses trailing characters, such as "12px"; from_chars itself refuses an empty
// value, a leading plus and overflow. `number` may already hold an out-of-range value when this
// answers false, so callers must not use it then.
bool ParseWhole(std::string_view value, int lowest, int highest, int& number) {
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  return error == std::errc() && end == value.data() + value.size() && number >= lowest && number <= highest;
}

// Exact lower case only; `flag` keeps its value on a refusal.
bool ParseYesNo(std::string_view value, bool& flag) {
  if (value == "yes") flag = true;
  else if (value == "no") flag = false;
  else return false;
  return true;
}

// One number of the file: its key, its limits and where it goes.
struct NumberKey {
  const char* key;
  int lowest;
  int highest;
  int StoredSettings::*field;
};

// The order matters: ParseSettings uses the index here as the index into `seen`, with the size
// pair at 0 and 1 and the position pair at 2 and 3. A new entry needs a larger `seen`.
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

std::string Quoted(std::string_view text) { return "'" + ShownBytes(std::string(text)) + "'"; }

// write may take only part of the bytes: if 100 of 300 go out, the next call starts at offset 100
// with 200 left. An interrupted call is repeated, and a result of 0 counts as failure so that the
// loop cannot spin.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Makes each leading part in turn: "/home/a/b" gives "/home", "/home/a", then the whole. The
// search starts at 1 to pass over a leading slash. Results are ignored because existing folders
// are the normal case; a real failure shows when the file is opened.
void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

// Fills a local copy and assigns it only at the end, so a refusal leaves `settings` untouched.
// Keys not in the file get StoredSettings' defaults, and of a repeated key the last one counts.
bool ParseSettings(std::string_view text, StoredSettings& settings, std::string& error) {
  StoredSettings read;
  bool seen[4] = {};  // window_width, window_height, window_x, window_y
  int number = 0;
  for (std::size_t start = 0, line = 1; start < text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view whole = Trimmed(text.substr(start, end - start));
    // Set before any `continue`, so skipped lines advance too. After a last line without a line
    // end it passes text.size(), which ends the loop.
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
      if (value == "smooth") read.smooth = true;
      else if (value == "integer") read.smooth = false;
      else return Refuse(error, at + "scaling needs integer or smooth, not " + Quoted(value));
    }
    // Any other key is a later version's: left to it.
  }
  // A pair that differs means one half was given without the other.
  if (seen[0] != seen[1]) return Refuse(error, "window_width and window_height come together");
  if (seen[2] != seen[3]) return Refuse(error, "window_x and window_y come together");
  read.hasSize = seen[0];
  read.hasPosition = seen[2];
  settings = read;
  return true;
}

// Writes what ParseSettings reads back: the pairs appear whole or not at all. The numbers are not
// checked here and must lie within the limits in kNumberKeys, or the next read refuses the whole
// file.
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
  text += std::string("scaling = ") + (settings.smooth ? "smooth" : "integer") + "\n";
  text += std::string("mute = ") + (settings.mute ? "yes" : "no") + "\n";
  return text;
}

// Answers an empty path when neither variable gives a folder.
std::string DefaultSettingsPath() {
  // Empty counts as unset, as the XDG rules say.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/vantorisk/settings.ini";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.config/vantorisk/settings.ini";
  return {};
}

// Missing means only that nothing is at the path; any other trouble is Refused with a reason in
// `error`. `settings` changes only when the answer is Read.
SettingsRead ReadSettingsFile(const std::string& path, StoredSettings& settings, std::string& error) {
  // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; the fstat check then
  // turns the pipe away.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return SettingsRead::Missing;
    error = std::strerror(errno);
    return SettingsRead::Refused;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    error = "not a regular file";
    return SettingsRead::Refused;
  }
  // Far more than the game ever writes: a larger file is something else.
  constexpr std::size_t kLargest = 64 * 1024;
  std::string text;
  char part[4096];
  for (;;) {
    ssize_t got = read(fd, part, sizeof part);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Taken before close, which may change errno.
      error = std::strerror(errno);
      close(fd);
      return SettingsRead::Refused;
    }
    if (got == 0) break;
    text.append(part, static_cast<std::size_t>(got));
    // Checked after each part, so the text never grows more than one part past the limit. Exactly
    // 65536 bytes still pass.
    if (text.size() > kLargest) {
      close(fd);
      error = "larger than 64 KiB";
      return SettingsRead::Refused;
    }
  }
  close(fd);
  if (!ParseSettings(text, settings, error)) return SettingsRead::Refused;
  return SettingsRead::Read;
}

// The new text is written and synced under another name before the rename puts it in place, so a
// failure before that leaves the old file as it was, and a reader finds either the old or the new
// one whole.
bool WriteSettingsFile(const std::string& path, const StoredSettings& settings, std::string& error) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (slash != std::string::npos && slash > 0) MakeFolders(folder);
  // In the same folder, because rename cannot cross file systems; the process number keeps two
  // running games off each other's file.
  std::string beside = path + ".new-" + std::to_string(getpid());
  int fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Refuse(error, std::strerror(errno));
  bool written = WriteAll(fd, FormatSettings(settings)) && fsync(fd) == 0;
  // Saved before close can overwrite it, so the first failure is the one reported.
  int reason = errno;
  if (close(fd) != 0 && written) {
    written = false;
    reason = errno;
  }
  // The rename is tried only after a complete write. Its errno is taken before unlink, which may
  // change it.
  if (!written || rename(beside.c_str(), path.c_str()) != 0) {
    if (written) reason = errno;
    unlink(beside.c_str());
    return Refuse(error, std::strerror(reason));
  }
  // The rename itself reaches the disk with the folder.
  if (int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}
