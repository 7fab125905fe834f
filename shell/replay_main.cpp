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
#include "shell/command_line.h"
#include "shell/shell.h"
#include "shell/signals.h"

namespace {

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

int Refuse(const std::string& message) {
  std::fprintf(stderr, "vantorisk-replay: %s\nTry 'vantorisk-replay --help' for the flags.\n", message.c_str());
  return 2;
}

// The tokens in the order given, each keys file read in its place.
bool ReadScript(const std::vector<RunnerOptions::Part>& parts, KeyScript& script, std::string& error) {
  std::vector<std::string> tokens;
  for (const RunnerOptions::Part& part : parts) {
    if (!part.file) {
      tokens.push_back(part.text);
      continue;
    }
    std::string text;
    if (!ReadKeysFile(part.text, text, error)) return false;
    tokens.push_back(std::move(text));
  }
  return ParseKeyScript(tokens, script, error);
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  RunnerCommandLine line = ParseRunnerCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  std::fputs(line.out.c_str(), stdout);
  std::fputs(line.err.c_str(), stderr);
  if (!line.run) return line.exitStatus;
  const RunnerOptions& options = line.options;
  const std::string& frames = options.frames;
  KeyScript script;
  std::string error;
  if (!ReadScript(options.script, script, error)) return Refuse(error);

  if (!frames.empty()) {
    std::error_code made;
    std::filesystem::create_directories(frames, made);
    if (made) return Refuse("cannot make the frames folder '" + frames + "': " + made.message());
  }

  if (!options.record.empty() && !StartRecording(options.record, error)) return Refuse(error);
  SetDataFolder(options.dataFolder);
  HeadlessSetFramesFolder(frames);
  HeadlessLoad(std::move(script));
  if (options.transcript) SetTextWriteHook(PrintTranscriptLine);
  RunOutcome outcome = RunProgram();
  StopRecording();
  std::fflush(stdout);
  // What was asked for and not written makes the run a failure, whatever its ending.
  int status = 0;
  if (!options.screenshot.empty() &&
      !WritePng(options.screenshot, ScreenPixels(), ScreenWidth(), ScreenHeight(), error)) {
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
