// The session's journal: the recorder writes each press with its input step, the player posts a
// recording's presses at the steps and pace they were made.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/journal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "device/failure.h"
#include "device/file_system.h"
#include "device/keys/key_script.h"
#include "device/platform.h"
#include "device/shown.h"

namespace {

constexpr double kNow = -std::numeric_limits<double>::infinity();
constexpr double kForever = std::numeric_limits<double>::infinity();

struct Recorder {
  HostFile file = kNoHostFile;  // a regular file: locked, written at `written`, cut back after a short write
  std::FILE* stream = nullptr;  // anything else, a pipe or a terminal, unbuffered: one write a line
  std::string path;
  std::int64_t written = 0;  // the bytes of whole lines in the file
  bool closed = false;       // the end of the run is written once
};

struct Player {
  bool on = false;
  bool started = false;
  ScriptPlayer script;
};

Recorder recorder;
Player player;

bool Writing() { return recorder.file != kNoHostFile || recorder.stream; }

void CloseRecording() {
  if (recorder.file != kNoHostFile) HostCloseFile(recorder.file);
  if (recorder.stream) std::fclose(recorder.stream);
  recorder.file = kNoHostFile;
  recorder.stream = nullptr;
}

void StopWriting(const std::string& why) {
  // The game plays on; the lines written before stay.
  std::fputs(("vantorisk: the recording '" + Shown(recorder.path) + "' stops here: " + why + "\n").c_str(), stderr);
  CloseRecording();
}

// What a failed open or write of the recording was, in a message's words.
std::string Reason(HostError error) {
  switch (error) {
    case HostError::NotFound: return "No such file or directory";
    case HostError::NoFolder: return "its folder does not exist";
    case HostError::Refused: return "Permission denied";
    case HostError::Busy: return "the file is in use";
    case HostError::NoSpace: return "the disk is full or the file has reached its size limit";
    case HostError::ReadOnly: return "Read-only file system";
    default: return "Input/output error";
  }
}

// One line in one write, so that a reader never finds half of it; a write cut short (a full disk, a
// file-size limit) is taken back to the line before.
void WriteLine(const std::string& line) {
  if (!Writing()) return;
  if (static_cast<std::uint64_t>(recorder.written) + line.size() > kLongestRecording) {
    StopWriting("it has reached the longest a recording may be, " + std::to_string(kLongestRecording) + " bytes");
    return;
  }
  if (recorder.stream) {
    // Unbuffered: the line goes out in one write, and a pipe takes a line this short whole or not at all.
    if (std::fwrite(line.data(), 1, line.size(), recorder.stream) != line.size()) {
      StopWriting(std::strerror(errno));
      return;
    }
    recorder.written += static_cast<std::int64_t>(line.size());
    return;
  }
  HostError error =
      HostWriteAt(recorder.file, reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), recorder.written);
  if (error == HostError::None) {
    recorder.written += static_cast<std::int64_t>(line.size());
    return;
  }
  std::string why = Reason(error);
  if (HostCutFile(recorder.file, recorder.written) != HostError::None)
    why += ", and the line cut short could not be taken back";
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

// Said before the game waits for a FIFO's reader, so that it never waits without a word.
void SayWaiting(const std::string& path) {
  std::fputs(("vantorisk: the recording '" + Shown(path) + "' is a FIFO without a reader; waiting for one\n").c_str(),
             stderr);
}

}  // namespace

bool StartRecording(const std::string& path, std::string& error, const std::string& keptFile) {
  StopRecording();
  std::string cannot = "cannot write the recording '" + Shown(path) + "': ";
  if (HostPathKind(path) == HostKind::Other) {
    // Departure: a FIFO was opened once to be looked at and again to be written, so a reader already
    // waiting saw its end and the recording was lost. A pipe or a terminal is opened once, written as a stream.
    recorder.stream = HostOpenOutput(path, SayWaiting);
    if (!recorder.stream) {
      error = cannot + std::strerror(errno);
      return false;
    }
  } else {
    HostStep step;
    HostError opened = HostOpenFile(path, HostAccess::Write, true, recorder.file, step);
    if (opened != HostError::None) {
      recorder.file = kNoHostFile;
      error = cannot + Reason(opened);
      return false;
    }
    // Departure: a recording named over the score file emptied it. The same file by any name or link
    // is refused before anything is cut.
    bool kept = !keptFile.empty() && HostNamesFile(keptFile, recorder.file);
    // Not cut before the lock is held: the file may be another game's recording under way.
    HostError locked = kept ? HostError::None : HostTryLockFile(recorder.file);
    if (locked == HostError::None && !kept) locked = HostCutFile(recorder.file, 0);
    if (kept || locked != HostError::None) {
      HostCloseFile(recorder.file);
      recorder.file = kNoHostFile;
      error = cannot + (kept                        ? "it is the score file '" + Shown(keptFile) + "'"
                        : locked == HostError::Busy ? "another game is recording into it"
                                                    : Reason(locked));
      return false;
    }
  }
  recorder.path = path;
  WriteLine(kRecordingHeader);
  if (!Writing()) {
    error = "cannot write the recording '" + Shown(path) + "'";
    return false;
  }
  return true;
}

void StopRecording() {
  CloseRecording();
  recorder = Recorder{};
}

bool Recording() { return Writing() && !recorder.closed; }

void RecordPress(const KeyPress& press, const InputPosition& position) {
  std::string at;
  if (!Writing() || recorder.closed || !PressPosition(position, at)) return;
  WriteLine(at + " " + KeyToken(press) + "\n");
}

void RecordClose(const InputPosition& position) {
  std::string at;
  if (!Writing() || recorder.closed || !PressPosition(position, at)) return;
  WriteLine(at + " Close\n");
  recorder.closed = true;
}

bool ReadKeysFile(const std::string& path, const char* what, std::string& text, std::string& error, std::string& note) {
  text.clear();
  note.clear();
  std::string cannot = std::string("cannot read the ") + what + " '" + Shown(path) + "': ";
  HostFile file;
  HostStep step;
  HostError opened = HostOpenFile(path, HostAccess::Read, false, file, step);
  if (opened != HostError::None) {
    HostKind kind = opened == HostError::Refused ? HostPathKind(path) : HostKind::Missing;
    if (kind == HostKind::Folder)
      error = cannot + "Is a directory";
    else if (kind != HostKind::Missing)
      error = cannot + "it is not a regular file";
    else
      error = cannot + Reason(opened);
    return false;
  }
  std::string tooLong = std::string("the ") + what + " '" + Shown(path) + "' is longer than " +
                        std::to_string(kLongestRecording) + " bytes";
  std::int64_t length = 0;
  HostError failed = HostFileLength(file, length);
  if (failed == HostError::None && static_cast<std::uint64_t>(length) > kLongestRecording) {
    HostCloseFile(file);
    error = tooLong;
    return false;
  }
  if (failed == HostError::None) text.reserve(static_cast<std::size_t>(length));
  std::uint8_t part[65536];
  for (std::size_t got = 0; failed == HostError::None;) {
    failed = HostReadAt(file, part, sizeof part, static_cast<std::int64_t>(text.size()), got);
    if (failed != HostError::None || got == 0) break;
    // A file growing while it is read stops at the limit all the same.
    if (text.size() + got > kLongestRecording) {
      HostCloseFile(file);
      error = tooLong;
      return false;
    }
    text.append(reinterpret_cast<const char*>(part), got);
  }
  HostCloseFile(file);
  if (failed != HostError::None) {
    error = cannot + Reason(failed);
    return false;
  }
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
  player.script.script = std::move(script);
}

void StopPlayback() { player = Player{}; }
bool Playing() { return player.on; }
bool PlaybackOver() { return player.on && ScriptDone(player.script); }

void PlaybackPump(double until, const InputPosition& position, void (*post)(const KeyPress&)) {
  ScriptPlayer& script = player.script;
  if (!player.started) {
    player.started = true;
    script.origin = PlatformNow();
  }
  for (;;) {
    if (ScriptDone(script)) {
      // The recording is used up: the keyboard takes over from here, so the player can go
      // on from any recorded moment (a recording made meanwhile holds both).
      player = Player{};
      PlatformPumpEvents(until);
      return;
    }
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
