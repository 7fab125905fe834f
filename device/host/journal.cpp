// The session's journal: the recorder writes each press with its input step, the player posts a
// recording's presses at the steps and pace they were made.
#include "device/journal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "device/failure.h"
#include "device/host/key_script.h"
#include "device/input.h"
#include "device/platform.h"

namespace {

constexpr double kNow = -std::numeric_limits<double>::infinity();
constexpr double kForever = std::numeric_limits<double>::infinity();

struct Recorder {
  std::FILE* file = nullptr;
  std::string path;
  bool closed = false;  // the end of the run is written once
};

struct Player {
  bool on = false;
  bool started = false;
  KeyScript script;
  std::size_t next = 0;
  double origin = 0;  // where presses without a step count from: the start, then the last stepped press
};

Recorder recorder;
Player player;

void WriteLine(const std::string& line) {
  if (!recorder.file) return;
  if (std::fputs(line.c_str(), recorder.file) < 0 || std::fflush(recorder.file) != 0) {
    // The game plays on; what was written before stays.
    std::fprintf(stderr, "vantorisk: the recording '%s' stops here: %s\n", recorder.path.c_str(), std::strerror(errno));
    std::fclose(recorder.file);
    recorder.file = nullptr;
  }
}

// When the next press is due on the platform's clock: kNow at once, kForever not at this step.
double DueAt(const ScriptEvent& event, const InputPosition& position, double until) {
  if (event.step < 0) return player.origin + event.time;
  if (static_cast<std::uint64_t>(event.step) > position.step) return kForever;
  if (static_cast<std::uint64_t>(event.step) < position.step || !position.waiting) return kNow;
  // A press that ended a timed wait comes before the wait runs out, even on a slower clock.
  double at = position.since + event.time;
  return at < until ? at : until;
}

void PostNext() {
  const ScriptEvent& event = player.script.events[player.next++];
  if (event.step >= 0) player.origin = PlatformNow();
  if (event.close) throw RunEnded{};
  PostPress(event.press);
}

}  // namespace

bool StartRecording(const std::string& path, std::string& error) {
  StopRecording();
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    error = "cannot write the recording '" + path + "': " + std::strerror(errno);
    return false;
  }
  recorder.file = file;
  recorder.path = path;
  WriteLine(
      "# VANTORISK II session: one press a line, at:STEP+SECONDS KEY, the press coming at the program's\n"
      "# input step STEP, SECONDS after that step began. Replay: vantorisk-replay --keys-file FILE\n");
  if (!recorder.file) return error = "cannot write the recording '" + path + "'", false;
  return true;
}

void StopRecording() {
  if (recorder.file) std::fclose(recorder.file);
  recorder = Recorder{};
}

void RecordPress(const KeyPress& press) {
  if (!recorder.file || recorder.closed) return;
  InputPosition position = CurrentInputPosition();
  WriteLine(StepToken(position.step, PlatformNow() - position.since) + " " + KeyToken(press) + "\n");
}

void RecordClose() {
  if (!recorder.file || recorder.closed) return;
  InputPosition position = CurrentInputPosition();
  WriteLine(StepToken(position.step, PlatformNow() - position.since) + " Close\n");
  recorder.closed = true;
}

void StartPlayback(KeyScript script) {
  player = Player{};
  player.on = true;
  player.script = std::move(script);
}

void StopPlayback() { player = Player{}; }
bool Playing() { return player.on; }
bool PlaybackOver() { return player.on && player.next == player.script.events.size(); }

void PlaybackPump(double until) {
  const InputPosition position = CurrentInputPosition();
  if (!player.started) player.started = true, player.origin = PlatformNow();
  const std::vector<ScriptEvent>& events = player.script.events;
  for (;;) {
    PlatformPumpEvents(kNow);  // the window's own events: closing it ends the run
    bool posted = false;
    while (player.next < events.size() && DueAt(events[player.next], position, until) <= PlatformNow()) {
      PostNext();
      posted = true;
    }
    if (posted || until <= PlatformNow()) return;
    double target = until;
    if (player.next < events.size()) {
      double at = DueAt(events[player.next], position, until);
      if (at == kForever && until == kForever) {
        // The program waits for a press the recording gives only later: it cannot be the same
        // session any more, so the next press comes now rather than never.
        PostNext();
        return;
      }
      if (at < target) target = at;
    }
    PlatformPumpEvents(target);
  }
}
