// The first window's size: the frame the window manager adds must fit the usable desktop too.
#include "device/sdl/window_size.h"

#include <gtest/gtest.h>

namespace {

struct SizeCase {
  const char* name;
  // The frame sizes are totals for both sides, taken off the usable area before the picture is
  // fitted.
  int usableWidth, usableHeight, frameWidth, frameHeight;
  int scale;
};

// clang-format off
const SizeCase kSizeCases[] = {
  {"NoFrameYet", 1920, 1080, 0, 0, 2},
  {"SmallFrameStillFits", 1920, 1050, 2, 30, 2},
  {"ExactlyTwiceLeavesNoRoomForAFrame", 1280, 960, 2, 24, 1},
  {"ExactlyTwiceWithoutAFrame", 1280, 960, 0, 0, 2},
  {"PanelTakesTheRoom", 2560, 1400, 4, 28, 2},
  {"LargeDesktop", 3840, 2112, 10, 40, 4},
  {"TinyDesktopStillOne", 800, 500, 10, 40, 1},
  {"SmallerThanOneStillOne", 600, 400, 0, 0, 1},
};
// clang-format on

class WindowSizeTest : public testing::TestWithParam<SizeCase> {};

// The expected scales agree with whole multiples of 640 x 480, the tighter direction deciding and
// 1 the least. LargeDesktop leaves 3830 x 2072, room for 5 across but 4 down, so 4;
// TinyDesktopStillOne leaves 460 rows, less than one picture, and still gets 1.
TEST_P(WindowSizeTest, FrameIncludedFitsTheUsableArea) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(FirstWindowScale(c.usableWidth, c.usableHeight, c.frameWidth, c.frameHeight), c.scale);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowSizeTest, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
