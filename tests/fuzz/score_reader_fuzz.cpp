// Fuzz target: any bytes as a score file, read item by item and listed on the screen, and as a typed name line.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/failure.h"
#include "device/headless/headless.h"
#include "device/input.h"
#include "device/screen.h"
#include "scores/prompt.h"
#include "scores/scores.h"
#include "scores/text_file.h"

namespace {

const std::string& Folder() {
  static std::string folder = [] {
    std::string pattern =
        (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/vantorisk-fuzz-XXXXXX");
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = Folder() + "/scores.dat";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  // The reader alone: every item until the end, or the one failure it may give.
  try {
    TextFile scores = OpenTextFile(path, TextFileMode::Input);
    std::size_t total = 0;
    while (!FileAtEnd(scores)) total += FileReadItem(scores).size();
    if (total > size) std::abort();  // items only ever drop bytes
  } catch (const RunFailure& failure) {
    if (failure.message != std::string("Input past end of file")) std::abort();
  }

  // The whole list screen, ended by the used-up script at its key wait.
  ResetScreen();
  ResetInput();
  HeadlessLoad(KeyScript{});
  SetDataFolder(Folder());
  SetScreenMode(12);
  try {
    ShowScores();
  } catch (const RunEnded&) {
  } catch (const RunFailure& failure) {
    if (failure.message != std::string("Input past end of file")) std::abort();
  }

  // The same bytes as a typed line.
  std::string item;
  TakeLineItem(std::string(reinterpret_cast<const char*>(data), size), item);
  if (item.size() > size) std::abort();
  return 0;
}
