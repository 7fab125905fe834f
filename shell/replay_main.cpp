// vantorisk-replay: runs the whole program headless from a key script and shows what it drew.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/headless/headless.h"
#include "device/host/key_script.h"
#include "device/host/png_file.h"
#include "device/journal.h"
#include "device/screen.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "shell/signals.h"

namespace {

constexpr const char* kUsage =
    "usage: vantorisk-replay [--version] [--data-dir DIR] [--screenshot FILE.png] [--frames DIR] [--transcript]\n"
    "                        [--keys-file FILE] [--record FILE] [TOKEN ...]\n";

// One transcript line per text, whatever the text holds: a control byte (a CR or LF inside a listed
// item, say) as \xHH and a backslash as \\, every other byte as it is.
void PrintTranscriptLine(int row, int column, std::string_view text) {
  std::string line = "text " + std::to_string(row) + "," + std::to_string(column) + ": ";
  for (unsigned char c : text) {
    if (c == '\\') {
      line += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      const char* hex = "0123456789ABCDEF";
      line += {'\\', 'x', hex[c >> 4], hex[c & 15]};
    } else {
      line += static_cast<char>(c);
    }
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

// The longest keys file read: far more than any script needs, and an end for /dev/zero.
constexpr std::size_t kLongestKeysFile = 1 << 20;

// The whole keys file, or false with `error` saying why not.
bool ReadKeysFile(const std::string& path, std::string& text, std::string& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error = "cannot read the keys file '" + path + "': " + std::strerror(errno), false;
  char part[65536];
  for (;;) {
    ssize_t got = read(fd, part, sizeof part);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read the keys file '" + path + "': " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    text.append(part, static_cast<std::size_t>(got));
    if (text.size() > kLongestKeysFile) {
      error = "the keys file '" + path + "' is longer than " + std::to_string(kLongestKeysFile) + " bytes";
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

// A file the run will write at its end (the screenshot) needs a folder to go into.
bool FolderOfFileExists(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  return folder.empty() || std::filesystem::is_directory(folder, error);
}

int Refuse(const std::string& message) {
  std::fprintf(stderr, "vantorisk-replay: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  std::string dataFolder = ".", screenshot, frames, record;
  bool transcript = false;
  std::vector<std::string> tokens;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    // An empty value is no value: an empty folder would put scores.dat at the root.
    if (argument == "--data-dir") {
      if (!value(dataFolder) || dataFolder.empty()) return Refuse("--data-dir needs a folder");
    } else if (argument == "--screenshot") {
      if (!value(screenshot) || screenshot.empty()) return Refuse("--screenshot needs a file name");
      if (!FolderOfFileExists(screenshot))
        return Refuse("cannot write the screenshot '" + screenshot + "': its folder does not exist");
    } else if (argument == "--frames") {
      if (!value(frames) || frames.empty()) return Refuse("--frames needs a folder");
    } else if (argument == "--record") {
      if (!value(record) || record.empty()) return Refuse("--record needs a file name");
    } else if (argument == "--transcript") {
      transcript = true;
    } else if (argument == "--keys-file") {
      std::string path;
      if (!value(path) || path.empty()) return Refuse("--keys-file needs a file name");
      std::string text, error;
      if (!ReadKeysFile(path, text, error)) return Refuse(error);
      tokens.push_back(std::move(text));
    } else if (argument == "--version") {
      std::puts("vantorisk-replay " VANTORISK_VERSION);
      return 0;
    } else if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
      return Refuse("unknown flag '" + argument + "'");
    } else {
      tokens.push_back(argument);
    }
  }
  KeyScript script;
  std::string error;
  if (!ParseKeyScript(tokens, script, error)) return Refuse(error);

  std::error_code made;
  if (!frames.empty() && (std::filesystem::create_directories(frames, made), made))
    return Refuse("cannot make the frames folder '" + frames + "': " + made.message());

  if (!record.empty() && !StartRecording(record, error)) return Refuse(error);
  SetDataFolder(dataFolder);
  HeadlessSetFramesFolder(frames);
  HeadlessLoad(std::move(script));
  if (transcript) SetTextWriteHook(PrintTranscriptLine);
  RunOutcome outcome = RunProgram();
  StopRecording();
  std::fflush(stdout);
  // What was asked for and not written makes the run a failure, whatever its ending.
  int status = 0;
  if (!screenshot.empty() && !WritePng(screenshot, ScreenPixels(), ScreenWidth(), ScreenHeight(), error)) {
    std::fprintf(stderr, "vantorisk-replay: %s\n", error.c_str());
    status = 1;
  }
  if (HeadlessFrameFailures() > 0) {
    std::fprintf(stderr, "vantorisk-replay: %d of %d frames could not be written into '%s'\n", HeadlessFrameFailures(),
                 HeadlessFrameCount(), frames.c_str());
    status = 1;
  }
  switch (outcome.kind) {
    case RunOutcome::Farewell: std::puts("ended: farewell"); break;
    case RunOutcome::Failure: std::printf("ended: failure: %s\n", outcome.message.c_str()); break;
    case RunOutcome::Break: std::puts("ended: break"); break;
    case RunOutcome::Ended: std::puts("ended: waiting for a key"); break;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vantorisk-replay: cannot write the output: %s\n", std::strerror(errno));
    status = 1;
  }
  return status;
}
