// The title, the menu, the farewell and the endings, run end to end.
#include <gtest/gtest.h>

#include "tests/support/replay.h"

TEST(Shell, FarewellEndsTheRun) {
  Replay r = RunReplay("x 4");
  EXPECT_EQ(r.outcome.kind, RunOutcome::Farewell);
  EXPECT_TRUE(r.Shows("text 1,1: Thank you for playing my game!!!"));
  EXPECT_EQ(r.mode, 12);
}
