// The page's entry: the scores in the browser's own storage, then run after run, for a page is
// not closed like a window.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>

#include "device/screen.h"
#include "device/web/web.h"
#include "scores/scores.h"
#include "shell/memory_reserve.h"
#include "shell/shell.h"

int main() {
  if (!ReserveMemoryForTheEnding()) {
    WebRunEnded("failure: Out of memory");
    return 0;
  }
  // Departure: the DOS program ended after the farewell; a page has no system to return to, so a key
  // or a tap runs it again from the title, the scores kept.
  for (bool first = true;; first = false) {
    // A session file plays back against scores of its own, so watching one never changes the player's.
    bool playing = WebBeginNextRun(first);
    SetDataFolder(playing ? "/playback" : "/vantorisk");  // the player's kept in IndexedDB by the page
    RunOutcome outcome = RunProgram();
    WebEndThisRun();
    // The last screen (the farewell) stays on the page until a key or a tap starts again.
    PresentIfChanged();
    if (outcome.kind == RunOutcome::Failure || outcome.kind == RunOutcome::Break)
      std::fputs((outcome.report + "\n").c_str(), stderr);
    switch (outcome.kind) {
      case RunOutcome::Farewell: WebRunEnded("farewell"); break;
      case RunOutcome::Failure: WebRunEnded(("failure: " + outcome.message).c_str()); break;
      case RunOutcome::Break: WebRunEnded("break"); break;
      case RunOutcome::Ended: WebRunEnded("ended"); break;
    }
  }
}
