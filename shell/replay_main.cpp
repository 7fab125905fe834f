// vantorisk-replay: runs the whole program headless from a key script and shows what it drew.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/headless/headless.h"
#include "device/key_script.h"
#include "device/png_file.h"
#include "device/screen.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "shell/signals.h"

namespace {

constexpr const char* kUsage =
    "usage: vantorisk-replay [--version] [--data-dir DIR] [--screenshot FILE.png] [--frames DIR] [--transcript]\n"
    "                        [--keys-file FILE] [TOKEN ...]\n";

void PrintTranscriptLine(int row, int column, std::string_view text) {
  std::printf("text %d,%d: %.*s\n", row, column, static_cast<int>(text.size()), text.data());
}

int Refuse(const std::string& message) {
  std::fprintf(stderr, "vantorisk-replay: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  std::string dataFolder = ".", screenshot, frames;
  bool transcript = false;
  std::vector<std::string> tokens;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (argument == "--data-dir") {
      if (!value(dataFolder)) return Refuse("--data-dir needs a folder");
    } else if (argument == "--screenshot") {
      if (!value(screenshot)) return Refuse("--screenshot needs a file name");
    } else if (argument == "--frames") {
      if (!value(frames)) return Refuse("--frames needs a folder");
    } else if (argument == "--transcript") {
      transcript = true;
    } else if (argument == "--keys-file") {
      std::string path;
      if (!value(path)) return Refuse("--keys-file needs a file name");
      std::ifstream file(path);
      if (!file) return Refuse("cannot read the keys file '" + path + "'");
      std::stringstream text;
      text << file.rdbuf();
      tokens.push_back(text.str());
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

  SetDataFolder(dataFolder);
  HeadlessSetFramesFolder(frames);
  HeadlessLoad(std::move(script));
  if (transcript) SetTextWriteHook(PrintTranscriptLine);
  RunOutcome outcome = RunProgram();
  std::fflush(stdout);
  if (!screenshot.empty() && !WritePng(screenshot, ScreenPixels(), ScreenWidth(), ScreenHeight(), error))
    std::fprintf(stderr, "vantorisk-replay: %s\n", error.c_str());
  switch (outcome.kind) {
    case RunOutcome::Farewell: std::puts("ended: farewell"); break;
    case RunOutcome::Failure: std::printf("ended: failure: %s\n", outcome.message.c_str()); break;
    case RunOutcome::Break: std::puts("ended: break"); break;
    case RunOutcome::Ended: std::puts("ended: waiting for a key"); break;
  }
  return 0;
}
