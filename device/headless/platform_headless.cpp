// The headless platform: time passes only while the program waits, and keys come from the script.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "device/failure.h"
#include "device/headless/headless.h"
#include "device/png_file.h"

namespace {

struct Headless {
  KeyScript script;
  std::size_t next = 0;
  double now = 0;
  std::string framesFolder;
  int frames = 0;
  int frameFailures = 0;  // frames that could not be written into the folder
  int bells = 0;
  // The end of the last timed wait that moved the clock: a call with the same end carries that wait on.
  double deadline = -std::numeric_limits<double>::infinity();
};

Headless headless;

void Deliver() {
  while (headless.next < headless.script.events.size() && headless.script.events[headless.next].time <= headless.now)
    PostKeyPress(headless.script.events[headless.next++].press);
}

}  // namespace

void HeadlessLoad(KeyScript script) {
  std::string folder = std::move(headless.framesFolder);
  headless = Headless{};
  headless.script = std::move(script);
  headless.framesFolder = std::move(folder);
}

void HeadlessSetFramesFolder(std::string folder) { headless.framesFolder = std::move(folder); }
int HeadlessBellCount() { return headless.bells; }
int HeadlessFrameCount() { return headless.frames; }
int HeadlessFrameFailures() { return headless.frameFailures; }

void PlatformStart() {}
void PlatformStop() {}
double PlatformNow() { return headless.now; }

void PlatformPumpEvents(double waitUntil) {
  if (waitUntil > headless.now) {
    const KeyScript& script = headless.script;
    bool underWay = waitUntil == headless.deadline && waitUntil != std::numeric_limits<double>::infinity();
    headless.deadline = waitUntil;
    if (headless.next < script.events.size()) {
      headless.now = std::max(headless.now, std::min(waitUntil, script.events[headless.next].time));
    } else if (headless.now < script.end) {
      // A trailing wait: the clock runs on to the script's last moment.
      headless.now = std::min(waitUntil, script.end);
    } else if (underWay) {
      // The wait that was under way when the script ran out still runs to its end.
      headless.now = waitUntil;
    } else {
      // The script is used up: the next wait of any kind ends the run.
      throw RunEnded{};
    }
  }
  Deliver();
}

void PlatformPresent(const std::uint8_t* pixels, int width, int height) {
  int number = headless.frames++;
  if (headless.framesFolder.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "/%05d.png", number);
  std::string error;
  // The first failure is told at once; the runner counts them all at the end.
  if (!WritePng(headless.framesFolder + name, pixels, width, height, error) && headless.frameFailures++ == 0)
    std::fprintf(stderr, "vantorisk-replay: %s\n", error.c_str());
}

void PlatformTone(int, double) {}
void PlatformToneStop() {}
void PlatformBell() { ++headless.bells; }
