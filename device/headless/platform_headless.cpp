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
  int bells = 0;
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

void PlatformStart() {}
void PlatformStop() {}
double PlatformNow() { return headless.now; }

void PlatformPumpEvents(double waitUntil) {
  if (waitUntil > headless.now) {
    const KeyScript& script = headless.script;
    if (headless.next < script.events.size()) {
      headless.now = std::max(headless.now, std::min(waitUntil, script.events[headless.next].time));
    } else if (waitUntil == std::numeric_limits<double>::infinity() || headless.now > script.end) {
      // The script is used up: a wait for a key, or any wait begun after the last moment, ends the run.
      headless.now = std::max(headless.now, script.end);
      throw RunEnded{};
    } else {
      // A timed wait that was under way when the script ran out still runs to its end.
      headless.now = headless.now < script.end ? std::min(waitUntil, script.end) : waitUntil;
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
  if (!WritePng(headless.framesFolder + name, pixels, width, height, error))
    std::fprintf(stderr, "vantorisk-replay: %s\n", error.c_str());
}

void PlatformTone(int, double) {}
void PlatformToneStop() {}
void PlatformBell() { ++headless.bells; }
