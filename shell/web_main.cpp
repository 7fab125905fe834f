// The page's entry: the scores in the browser's own storage, then the run.
#include <cstdio>

#include "device/screen.h"
#include "device/web/web.h"
#include "scores/scores.h"
#include "shell/memory_reserve.h"
#include "shell/shell.h"

int main() {
  if (!ReserveMemoryForTheEnding()) return WebRunEnded("failure: Out of memory"), 0;
  SetDataFolder("/vantorisk");  // kept in IndexedDB by the page
  RunOutcome outcome = RunProgram();
  // A page is not closed like a window: the last screen (the farewell) stays on it.
  PresentIfChanged();
  if (outcome.kind == RunOutcome::Failure || outcome.kind == RunOutcome::Break)
    std::fprintf(stderr, "%s\n", outcome.report.c_str());
  switch (outcome.kind) {
    case RunOutcome::Farewell: WebRunEnded("farewell"); break;
    case RunOutcome::Failure: WebRunEnded(("failure: " + outcome.message).c_str()); break;
    case RunOutcome::Break: WebRunEnded("break"); break;
    case RunOutcome::Ended: WebRunEnded("ended"); break;
  }
  return 0;
}
