// The page's runs: each one recorded into the journal the window's --record writes, a session file
// played back at its pace, and the wait after an ending for a key, a tap or a file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "device/failure.h"
#include "device/input.h"
#include "device/journal.h"
#include "device/keys/key_script.h"
#include "device/screen.h"
#include "device/web/web.h"

// clang-format off
EM_JS(void, WebBeginRun, (int playing), { Module.vantoriskJournal.beginRun(playing); });
EM_JS(void, WebEndRun, (), { Module.vantoriskJournal.endRun(); });
EM_JS(char*, WebJournalPath, (), {
  const path = Module.vantoriskJournal.journalPath;
  const size = lengthBytesUTF8(path) + 1;
  const copy = _malloc(size);
  stringToUTF8(path, copy, size);
  return copy;
});
// The text of the session file to play, in memory the caller frees; null when none came.
EM_JS(char*, WebTakeRecording, (), {
  const text = Module.vantoriskJournal.takeRecording();
  if (text === null) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});
// Says `notice` below the picture until a key or a tap (0) or a session file (1) comes.
EM_ASYNC_JS(int, WebAwaitNextRun, (const char* notice), {
  return await Module.vantoriskJournal.awaitNextRun(UTF8ToString(notice));
});
EM_JS(void, WebNotice, (const char* text), { Module.vantoriskControls.setNotice(UTF8ToString(text)); });
EM_JS(int, WebTakeAbort, (), {
  const abort = Module.vantoriskJournal.abort;
  Module.vantoriskJournal.abort = false;
  return abort;
});
EM_JS(void, WebTyping, (int on), { Module.vantoriskControls.setTyping(on); });
// clang-format on

namespace {

struct Runs {
  bool playing = false;
  bool typing = false;
  bool playbackOver = false;
};

// A session file that read as one, to play as the next run.
struct Pending {
  bool plays = false;
  KeyScript script;
};

Runs runs;
Pending pending;

// Said once a session file has been played back.
const char* const kPlayedBack = "The session has been played back \xC2\xB7 a key or a tap starts the game";

// Takes the session file the page was given, if any: true, with its presses pending, when it reads
// as one; otherwise the line says why and nothing else changes.
bool TakeRecording(std::string& error) {
  char* text = WebTakeRecording();
  if (!text) return false;
  KeyScript script;
  bool read = ParseKeyScript({text}, script, error);
  std::free(text);
  if (!read) {
    error = "Not a session file: " + error;
    WebNotice(error.c_str());
    return false;
  }
  pending = Pending{true, std::move(script)};
  return true;
}

}  // namespace

bool WebBeginNextRun(bool first) {
  if (!first) {
    std::string notice = runs.playing ? kPlayedBack : "A key or a tap starts again";
    while (!pending.plays) {
      if (!WebAwaitNextRun(notice.c_str())) break;
      std::string error;
      if (!TakeRecording(error)) notice = error + " \xC2\xB7 a key or a tap starts again";
    }
    ResetScreen();
    ResetInput();
  }
  runs = Runs{};
  runs.playing = pending.plays;
  if (pending.plays) {
    StartPlayback(std::move(pending.script));
  } else {
    char* path = WebJournalPath();
    std::string error;
    // Without a journal the game still plays: the page's line says why.
    if (!StartRecording(path, error)) WebNotice(error.c_str());
    std::free(path);
  }
  pending = Pending{};
  WebBeginRun(runs.playing);
  return runs.playing;
}

void WebEndThisRun() {
  StopRecording();
  StopPlayback();
  WebEndRun();
}

void FollowThePage() {
  std::string error;
  // A session file ends the run under way only once it has read as one: a bad file loses nothing.
  if (TakeRecording(error) || WebTakeAbort()) throw RunEnded{};
  if (ReadingLine() != runs.typing) {
    runs.typing = ReadingLine();
    WebTyping(runs.typing);
  }
  if (PlaybackOver() && !runs.playbackOver) {
    runs.playbackOver = true;
    WebNotice(kPlayedBack);
  }
}
