// vantorisk-replay: runs the whole program headless from a key script and shows what it drew.
// SPDX-License-Identifier: GPL-2.0-or-later

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "device/backend_kit/png_file.h"
#include "device/file_system.h"
#include "device/headless/headless.h"
#include "device/journal.h"
#include "device/keys/key_script.h"
#include "device/keys/key_table.h"
#include "device/screen.h"
#include "device/shown.h"
#include "scores/scores.h"
#include "shell/command_line.h"
#include "shell/memory_reserve.h"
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

int Refuse(const std::string& message) {
  std::fprintf(stderr, "vantorisk-replay: %s\nTry 'vantorisk-replay --help' for the flags.\n", message.c_str());
  return 2;
}

// The tokens in the order given, each keys file read in its place.
bool ReadScript(const std::vector<RunnerOptions::Part>& parts, KeyScript& script, std::string& error) {
  std::vector<std::string> tokens, files;
  for (const RunnerOptions::Part& part : parts) {
    files.push_back(part.file ? "the keys file '" + Shown(part.text) + "'" : "");
    if (!part.file) {
      tokens.push_back(part.text);
      continue;
    }
    std::string text, note;
    if (!ReadKeysFile(part.text, "keys file", text, error, note)) return false;
    if (!note.empty()) std::fprintf(stderr, "vantorisk-replay: %s\n", note.c_str());
    tokens.push_back(std::move(text));
  }
  return ParseKeyScript(tokens, script, error, files);
}

// The screenshot and the frames asked for, and the line that says how the run ended. What was asked
// for and not written makes the run a failure (1), whatever its ending.
int FinishRun(const RunnerOptions& options, const RunOutcome& outcome) {
  const std::string& frames = options.frames;
  std::string error;
  int status = 0;
  if (!options.screenshot.empty() &&
      !WritePng(options.screenshot, ScreenPixels(), ScreenWidth(), ScreenHeight(), error)) {
    std::fprintf(stderr, "vantorisk-replay: %s\n", error.c_str());
    status = 1;
  }
  if (HeadlessFrameFailures() > 0) {
    std::fprintf(stderr, "vantorisk-replay: %d of %d frames could not be written into '%s'\n", HeadlessFrameFailures(),
                 HeadlessFrameCount(), Shown(frames).c_str());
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

int Run(int argc, char** argv) {
  RunnerCommandLine line = ParseRunnerCommandLine(HostArguments(argc, argv));
  std::fputs(line.out.c_str(), stdout);
  std::fputs(line.err.c_str(), stderr);
  // Departure: --help and --version into a full device exited 0 as if they had been read; what they
  // print must reach its reader.
  if (!line.run && !line.out.empty() && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
    std::fprintf(stderr, "vantorisk-replay: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  if (!line.run) return line.exitStatus;
  const RunnerOptions& options = line.options;
  if (options.listKeyNames) {
    // One line a key: its name in tokens, its X11 keysym, the browser's code; the test drivers read these.
    for (const PcKeyNames& names : AllPcKeyNames()) std::printf("%s\t%s\t%s\n", names.name, names.x11, names.web);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "vantorisk-replay: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  const std::string& frames = options.frames;
  KeyScript script;
  std::string error;
  if (!ReadScript(options.script, script, error)) return Refuse(error);

  if (!frames.empty()) {
    std::error_code made;
    std::filesystem::create_directories(Utf8Path(frames), made);
    if (made) return Refuse("cannot make the frames folder '" + Shown(frames) + "': " + made.message());
  }

  SetDataFolder(options.dataFolder);
  if (!options.record.empty() && !StartRecording(options.record, error, ScoreFilePath())) return Refuse(error);
  HeadlessSetFramesFolder(frames);
  HeadlessLoad(std::move(script));
  if (options.transcript) SetTextWriteHook(PrintTranscriptLine);
  RunOutcome outcome = RunProgram();
  StopRecording();
  std::fflush(stdout);
  return FinishRun(options, outcome);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardOutput(false);
  if (!ReserveMemoryForTheEnding()) {
    // Out of memory before anything ran: no exception could be thrown for it.
    std::puts("ended: failure: Out of memory");
    return 0;
  }
  IgnoreFileSizeSignal();
  IgnoreBrokenPipe();
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the run (reading the arguments or a keys file): its ending all the same.
    std::fflush(stdout);
    std::puts("ended: failure: Out of memory");
    return 0;
  }
}
