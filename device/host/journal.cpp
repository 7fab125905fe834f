// The session's journal: the recorder writes each press with its input step, the player posts a
// recording's presses at the steps and pace they were made.
#include "device/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "device/failure.h"
#include "device/host/key_script.h"
#include "device/input.h"
#include "device/platform.h"
#include "device/shown.h"

namespace {

constexpr double kNow = -std::numeric_limits<double>::infinity();
constexpr double kForever = std::numeric_limits<double>::infinity();

struct Recorder {
  int fd = -1;
  std::string path;
  bool regular = false;  // a file, not a pipe or a terminal: locked, and cut back after a short write
  off_t written = 0;     // the bytes of whole lines in the file
  bool closed = false;   // the end of the run is written once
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

void StopWriting(const std::string& why) {
  // The game plays on; the lines written before stay.
  std::fprintf(stderr, "vantorisk: the recording '%s' stops here: %s\n", Shown(recorder.path).c_str(), why.c_str());
  close(recorder.fd);
  recorder.fd = -1;
}

// One line in one write, so that a reader never finds half of it; a write cut short (a full disk, a
// file-size limit) is taken back to the line before.
void WriteLine(const std::string& line) {
  if (recorder.fd < 0) return;
  if (static_cast<std::size_t>(recorder.written) + line.size() > kLongestRecording)
    return StopWriting("it has reached the longest a recording may be, " + std::to_string(kLongestRecording) +
                       " bytes");
  ssize_t wrote;
  do {
    wrote = write(recorder.fd, line.data(), line.size());
  } while (wrote < 0 && errno == EINTR);
  if (wrote == static_cast<ssize_t>(line.size())) {
    recorder.written += wrote;
    return;
  }
  std::string why = wrote < 0 ? std::strerror(errno) : "a line could not be written whole";
  if (wrote > 0 && recorder.regular && ftruncate(recorder.fd, recorder.written) != 0)
    why += std::string(", and its end could not be taken back: ") + std::strerror(errno);
  StopWriting(why);
}

// The position of a press as the recording writes it, or false past the longest step.
bool PressPosition(const InputPosition& position, std::string& token) {
  if (position.step > static_cast<std::uint64_t>(kLongestStep)) {
    StopWriting("its steps have passed the longest a recording may hold, " + std::to_string(kLongestStep));
    return false;
  }
  double seconds = PlatformNow() - position.since;
  token = StepToken(position.step, seconds < kLongestPressSeconds ? seconds : kLongestPressSeconds);
  return true;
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
  // Not truncated before the lock is held: the file may be another game's recording under way.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return error = "cannot write the recording '" + Shown(path) + "': " + std::strerror(errno), false;
  struct stat about;
  bool regular = fstat(fd, &about) == 0 && S_ISREG(about.st_mode);
  if (regular && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int reason = errno;
    close(fd);
    if (reason == EWOULDBLOCK)
      return error = "cannot write the recording '" + Shown(path) + "': another game is recording into it", false;
    return error = "cannot write the recording '" + Shown(path) + "': " + std::strerror(reason), false;
  }
  if (regular && ftruncate(fd, 0) != 0) {
    error = "cannot write the recording '" + Shown(path) + "': " + std::strerror(errno);
    close(fd);
    return false;
  }
  recorder.fd = fd;
  recorder.path = path;
  recorder.regular = regular;
  WriteLine(kRecordingHeader);
  if (recorder.fd < 0) return error = "cannot write the recording '" + Shown(path) + "'", false;
  return true;
}

void StopRecording() {
  if (recorder.fd >= 0) close(recorder.fd);
  recorder = Recorder{};
}

void RecordPress(const KeyPress& press) {
  std::string at;
  if (recorder.fd < 0 || recorder.closed || !PressPosition(CurrentInputPosition(), at)) return;
  WriteLine(at + " " + KeyToken(press) + "\n");
}

void RecordClose() {
  std::string at;
  if (recorder.fd < 0 || recorder.closed || !PressPosition(CurrentInputPosition(), at)) return;
  WriteLine(at + " Close\n");
  recorder.closed = true;
}

bool ReadKeysFile(const std::string& path, const char* what, std::string& text, std::string& error, std::string& note) {
  text.clear();
  note.clear();
  std::string cannot = std::string("cannot read the ") + what + " '" + Shown(path) + "': ";
  // Not blocking: a FIFO would wait for a writer at the open.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return error = cannot + std::strerror(errno), false;
  struct stat about;
  if (fstat(fd, &about) != 0) {
    error = cannot + std::strerror(errno);
    close(fd);
    return false;
  }
  if (S_ISDIR(about.st_mode)) {
    close(fd);
    return error = cannot + std::strerror(EISDIR), false;
  }
  std::string tooLong = std::string("the ") + what + " '" + Shown(path) + "' is longer than " +
                        std::to_string(kLongestRecording) + " bytes";
  if (!S_ISREG(about.st_mode)) {
    close(fd);
    return error = cannot + "it is not a regular file", false;
  }
  if (static_cast<std::uintmax_t>(about.st_size) > kLongestRecording) {
    close(fd);
    return error = tooLong, false;
  }
  text.reserve(static_cast<std::size_t>(about.st_size));
  char part[65536];
  for (;;) {
    ssize_t got = read(fd, part, sizeof part);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = cannot + std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    // A file growing while it is read stops at the limit all the same.
    if (text.size() + static_cast<std::size_t>(got) > kLongestRecording) {
      close(fd);
      return error = tooLong, false;
    }
    text.append(part, static_cast<std::size_t>(got));
  }
  close(fd);
  // A recording's lines are written whole, each ending in a line end: a last line without one was cut
  // short, and half a press is no press.
  std::string_view header = kRecordingHeader;
  bool recording = !text.empty() && text.compare(0, header.size(), header.substr(0, text.size())) == 0;
  if (recording && text.back() != '\n') {
    std::size_t lineEnd = text.rfind('\n');
    text.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
    note = std::string("the ") + what + " '" + Shown(path) +
           "' ends in a line cut short; it is read up to the line before";
  }
  return true;
}

void StartPlayback(KeyScript script) {
  player = Player{};
  player.on = true;
  player.script = std::move(script);
}

void StopPlayback() { player = Player{}; }
bool Playing() { return player.on; }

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
