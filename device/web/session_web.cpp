// The page's runs: each one recorded into the journal the window's --record writes, a session file
// played back at its pace, and the wait after an ending for a key, a tap or a file.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "device/failure.h"
#include "device/host/key_script.h"
#include "device/input.h"
#include "device/journal.h"
#include "device/screen.h"
#include "device/web/web.h"

// clang-format off
EM_JS(void, WebBeginRun, (int playing), { Module.vantorisk.beginRun(playing); });
EM_JS(void, WebEndRun, (), { Module.vantorisk.endRun(); });
EM_JS(char*, WebJournalPath, (), {
  const path = Module.vantorisk.journalPath;
  const size = lengthBytesUTF8(path) + 1;
  const copy = _malloc(size);
  stringToUTF8(path, copy, size);
  return copy;
});
// The text of the session file to play, in memory the caller frees; null when none came.
EM_JS(char*, WebTakeRecording, (), {
  const text = Module.vantorisk.takeRecording();
  if (text === null) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});
EM_ASYNC_JS(int, WebAwaitNextRun, (), { return await Module.vantorisk.awaitNextRun(); });
EM_JS(void, WebNotice, (const char* text), { Module.vantorisk.setNotice(UTF8ToString(text)); });
EM_JS(int, WebTakeAbort, (), {
  const abort = Module.vantorisk.abort;
  Module.vantorisk.abort = false;
  return abort;
});
EM_JS(void, WebTyping, (int on), { Module.vantorisk.setTyping(on); });
// clang-format on

namespace {

struct Runs {
  bool typing = false;
  bool playbackOver = false;
};

Runs runs;

}  // namespace

bool WebBeginNextRun(bool first) {
  KeyScript script;
  bool playing = false;
  if (!first) {
    for (;;) {
      if (!WebAwaitNextRun()) break;
      char* text = WebTakeRecording();
      if (!text) continue;
      std::string error;
      bool read = ParseKeyScript({text}, script, error);
      std::free(text);
      if (read) {
        playing = true;
        break;
      }
      WebNotice(("Not a session file: " + error).c_str());
    }
    ResetScreen();
    ResetInput();
  }
  runs = Runs{};
  if (playing) {
    StartPlayback(std::move(script));
  } else {
    char* path = WebJournalPath();
    std::string error;
    // Without a journal the game still plays: the page's line says why.
    if (!StartRecording(path, error)) WebNotice(error.c_str());
    std::free(path);
  }
  WebBeginRun(playing);
  return playing;
}

void WebEndThisRun() {
  StopRecording();
  StopPlayback();
  WebEndRun();
}

void FollowThePage() {
  if (WebTakeAbort()) throw RunEnded{};
  if (ReadingLine() != runs.typing) {
    runs.typing = ReadingLine();
    WebTyping(runs.typing);
  }
  if (PlaybackOver() && !runs.playbackOver) {
    runs.playbackOver = true;
    WebNotice("The session has been played back \xC2\xB7 a key or a tap starts the game");
  }
}
