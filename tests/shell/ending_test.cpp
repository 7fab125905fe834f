// The failure ending: the report's exact text, its place on the screen and the key that ends it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/replay.h"

TEST(FailureEnding, ReportThenPromptThenOneKey) {
  // A data folder that does not exist fails the start-up check before the title.
  for (const char* script : {"", "x", "x 1"}) {
    SCOPED_TRACE(script);
    Replay r = RunReplay(script, "/nonexistent-vantorisk-folder");
    EXPECT_EQ(r.outcome.kind, RunOutcome::Failure);
    EXPECT_EQ(r.outcome.message, "Path not found");
    ASSERT_EQ(r.transcript.size(), 2u);
    EXPECT_TRUE(std::regex_match(
        r.transcript[0], std::regex("text 2,1: Path not found in module VANTORIS at address [0-9A-F]{4}:[0-9A-F]{4}")))
        << r.transcript[0];
    EXPECT_EQ(r.transcript[1], "text 4,1: Hit any key to return to system");
    EXPECT_EQ(r.mode, 0);  // still the start-up console: the title never came
    EXPECT_EQ("text 2,1: " + r.outcome.report, r.transcript[0]);
  }
}

TEST(FailureEnding, SameCallSiteGivesTheSameAddress) {
  Replay first = RunReplay("", "/nonexistent-vantorisk-folder");
  Replay second = RunReplay("x", "/nonexistent-vantorisk-folder");
  EXPECT_EQ(first.outcome.report, second.outcome.report);
}
