// The headless platform: time passes only while the program waits, and keys come from the script.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "device/backend_kit/png_file.h"
#include "device/failure.h"
#include "device/headless/headless.h"
#include "device/input.h"

namespace {

struct Headless {
  ScriptPlayer player;
  double now = 0;
  std::string framesFolder;
  int frames = 0;
  int frameFailures = 0;  // frames that could not be written into the folder
  int bells = 0;
  // The end of the last timed wait that moved the clock: a call with the same end carries that wait on.
  double deadline = -std::numeric_limits<double>::infinity();
  std::vector<TextCursor> cursors;  // the line input's cursor as set: for the tests, never drawn into a frame
};

Headless headless;

// A press with a step comes as soon as the program has reached it, without the clock moving.
bool Due() {
  return ScriptDueAt(headless.player, CurrentInputPosition(), headless.now, ScriptPace::AtOnce) <= headless.now;
}

// Posts every press that is due; `force` the next one even if it is not.
void Deliver(bool force) {
  if (force && !ScriptDone(headless.player)) PostNextPress(headless.player, PostKeyPress);
  PostDuePresses(headless.player, CurrentInputPosition(), headless.now, ScriptPace::AtOnce, PostKeyPress);
}

}  // namespace

void HeadlessLoad(KeyScript script) {
  std::string folder = std::move(headless.framesFolder);
  headless = Headless{};
  headless.player.script = std::move(script);
  headless.framesFolder = std::move(folder);
}

void HeadlessSetFramesFolder(std::string folder) { headless.framesFolder = std::move(folder); }
int HeadlessBellCount() { return headless.bells; }
int HeadlessFrameCount() { return headless.frames; }
int HeadlessFrameFailures() { return headless.frameFailures; }
const std::vector<TextCursor>& HeadlessTextCursors() { return headless.cursors; }

void PlatformStart() {}
void PlatformStop() {}
double PlatformNow() { return headless.now; }

void PlatformPumpEvents(double waitUntil) {
  bool force = false;
  if (waitUntil > headless.now) {
    const ScriptPlayer& player = headless.player;
    bool underWay = waitUntil == headless.deadline && waitUntil != std::numeric_limits<double>::infinity();
    headless.deadline = waitUntil;
    if (!ScriptDone(player)) {
      const ScriptEvent& event = player.script.events[player.next];
      if (event.step < 0) {
        headless.now = std::max(headless.now, std::min(waitUntil, player.origin + event.time));
      } else if (!Due()) {
        // A timed wait runs out before a later step's press; a wait for a press alone takes it now,
        // since nothing else could end it.
        if (std::isinf(waitUntil))
          force = true;
        else
          headless.now = waitUntil;
      }
    } else if (headless.now < player.origin + player.script.end) {
      // A trailing wait: the clock runs on to the script's last moment.
      headless.now = std::min(waitUntil, player.origin + player.script.end);
    } else if (underWay) {
      // The wait that was under way when the script ran out still runs to its end.
      headless.now = waitUntil;
    } else {
      // The script is used up: the next wait of any kind ends the run.
      throw RunEnded{};
    }
  }
  Deliver(force);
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

// The runner's frames and screenshot are the program's own screen: the cursor is the window's and the
// page's, drawn over their pictures.
void PlatformTextCursor(const TextCursor& cursor) { headless.cursors.push_back(cursor); }

void PlatformTone(int, double) {}
void PlatformToneStop() {}
void PlatformBell() { ++headless.bells; }
