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
  ScriptPlayer script;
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
  if (!recorder.file) {
    error = "cannot write the recording '" + path + "'";
    return false;
  }
  return true;
}

void StopRecording() {
  if (recorder.file) std::fclose(recorder.file);
  recorder = Recorder{};
}

void RecordPress(const KeyPress& press, const InputPosition& position) {
  if (!recorder.file || recorder.closed) return;
  WriteLine(StepToken(position.step, PlatformNow() - position.since) + " " + KeyToken(press) + "\n");
}

void RecordClose(const InputPosition& position) {
  if (!recorder.file || recorder.closed) return;
  WriteLine(StepToken(position.step, PlatformNow() - position.since) + " Close\n");
  recorder.closed = true;
}

void StartPlayback(KeyScript script) {
  player = Player{};
  player.on = true;
  player.script.script = std::move(script);
}

void StopPlayback() { player = Player{}; }
bool Playing() { return player.on; }

void PlaybackPump(double until, const InputPosition& position, void (*post)(const KeyPress&)) {
  ScriptPlayer& script = player.script;
  if (!player.started) {
    player.started = true;
    script.origin = PlatformNow();
  }
  for (;;) {
    PlatformPumpEvents(kNow);  // the window's own events: closing it ends the run
    if (PostDuePresses(script, position, until, ScriptPace::Recorded, post) || until <= PlatformNow()) return;
    double target = until;
    if (!ScriptDone(script)) {
      double at = ScriptDueAt(script, position, until, ScriptPace::Recorded);
      if (at == kNotAtThisStep && until == kForever) {
        // The program waits for a press the recording gives only later: it cannot be the same
        // session any more, so the next press comes now rather than never.
        PostNextPress(script, post);
        return;
      }
      if (at < target) target = at;
    }
    PlatformPumpEvents(target);
  }
}
