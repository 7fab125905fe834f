// The notes for a reader of the screen: where the figure stands after each turn, and where the ending begins.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/screen.h"
#include "tests/support/replay.h"

namespace {

std::vector<std::string> notes;

void KeepNote(ScreenNote note, int row, int column) {
  if (note == ScreenNote::Figure) notes.push_back("figure " + std::to_string(row) + "," + std::to_string(column));
  if (note == ScreenNote::Ending) notes.push_back("ending");
}

struct NotesCase {
  const char* script;
  std::vector<std::string> expected;
};

// clang-format off
const NotesCase kCases[] = {
    // From the top-right cell; a step against the edge stays; a key that moves nothing notes the cell again.
    {"x 1 Left Down Right Right x", {"figure 1,13", "figure 1,12", "figure 2,12", "figure 2,13", "figure 2,13",
                                     "figure 2,13"}},
    {"x 1 Up Down Down", {"figure 1,13", "figure 1,13", "figure 2,13", "figure 3,13"}},
    // A bomb notes no cell: the key that ends its message is the next board's first, from the corner.
    {"x 5 1 Left Down Left x", {"figure 1,13", "figure 1,12", "figure 2,12", "figure 1,13", "figure 1,13"}},
    {"x 4", {"ending"}},
    {"x 1 Esc Ctrl+Break", {"figure 1,13", "ending"}},
    {"x 2", {}},
};
// clang-format on

TEST(ScreenNotes, FigureAfterEachTurnAndTheEnding) {
  for (const NotesCase& c : kCases) {
    notes.clear();
    SetScreenNoteHook(KeepNote);
    RunReplay(c.script);
    SetScreenNoteHook(nullptr);
    EXPECT_EQ(notes, c.expected) << "after '" << c.script << "'";
  }
}

}  // namespace
