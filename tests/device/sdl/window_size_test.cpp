// The first window's size: the frame the window manager adds must fit the usable desktop too; a kept
// window place is used only while enough of the window stays on a screen.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/window_size.h"

#include <gtest/gtest.h>

namespace {

struct SizeCase {
  const char* name;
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

TEST_P(WindowSizeTest, FrameIncludedFitsTheUsableArea) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(FirstWindowScale(c.usableWidth, c.usableHeight, c.frameWidth, c.frameHeight), c.scale);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowSizeTest, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

struct PlaceCase {
  const char* name;
  ScreenArea window;
  bool onScreen;
};

// Two screens side by side: 1920 x 1080 at the origin, 1280 x 1024 to its right.
const ScreenArea kScreens[] = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};

// clang-format off
const PlaceCase kPlaceCases[] = {
  {"Inside", {100, 100, 900, 700}, true},
  {"OnTheSecondScreen", {2000, 50, 900, 700}, true},
  {"AcrossBothScreens", {1500, 100, 900, 700}, true},
  {"CornerOf32Left", {1888, 1048, 900, 700}, true},
  {"CornerOf31Left", {1889, 1048, 900, 700}, false},
  {"LeftOfEveryScreen", {-900, 100, 900, 700}, false},
  {"BelowTheSecondScreen", {2000, 1024, 900, 700}, false},
  {"InTheGapBelowTheSmallerScreen", {2000, 1030, 600, 40}, false},
  {"FarAway", {30000, 30000, 640, 480}, false},
  {"SmallWindowWhollyOn", {10, 10, 20, 20}, true},
};
// clang-format on

class WindowPlaceTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(WindowPlaceTest, KeptPlaceOnlyWhenOnAScreen) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(OnSomeScreen(c.window, kScreens, 2), c.onScreen);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowPlaceTest, testing::ValuesIn(kPlaceCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

struct KeptSizeCase {
  const char* name;
  ScreenArea window;
  int width, height;
};

// The usable desktop: 1920 x 1080 less a 40-pixel panel at the top.
const ScreenArea kUsable = {0, 40, 1920, 1040};

// clang-format off
const KeptSizeCase kKeptSizeCases[] = {
  {"SmallerStaysAsItIs", {100, 100, 1280, 960}, 1280, 960},
  {"ExactlyTheDesktop", {0, 40, 1920, 1040}, 1920, 1040},
  {"OnePixelWiderIsCut", {0, 40, 1921, 1040}, 1920, 1040},
  {"HugeIsCutToTheDesktop", {-7232, -7652, 16384, 16384}, 1920, 1040},
  {"TallOnlyHeightCut", {0, 0, 640, 4000}, 640, 1040},
};
// clang-format on

class KeptSizeTest : public testing::TestWithParam<KeptSizeCase> {};

TEST_P(KeptSizeTest, NoSideLargerThanTheUsableDesktop) {
  const KeptSizeCase& c = GetParam();
  ScreenArea fitted = FitKeptSize(c.window, kUsable);
  EXPECT_EQ(fitted.width, c.width);
  EXPECT_EQ(fitted.height, c.height);
  EXPECT_EQ(fitted.x, c.window.x) << "the place is checked apart";
  EXPECT_EQ(fitted.y, c.window.y);
}

INSTANTIATE_TEST_SUITE_P(Window, KeptSizeTest, testing::ValuesIn(kKeptSizeCases),
                         [](const testing::TestParamInfo<KeptSizeCase>& info) { return std::string(info.param.name); });

TEST(KeptSize, HugeWindowAtItsKeptPlaceIsOffTheScreenOnceCut) {
  // The size of the report: cut to the desktop, the kept place shows nothing of it, so the desktop places it.
  ScreenArea fitted = FitKeptSize({-7232, -7652, 16384, 16384}, kUsable);
  EXPECT_FALSE(OnSomeScreen(fitted, &kUsable, 1));
}

}  // namespace
