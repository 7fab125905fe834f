// The gamepad as keys: the button table and the stick as table cases, then a virtual controller
// plugged in, pressed through SDL's own events, and pulled out again.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/gamepad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr KeyPress kUp{2, {0, 72}}, kDown{2, {0, 80}}, kLeft{2, {0, 75}}, kRight{2, {0, 77}};
constexpr KeyPress kEnter{1, {13, 0}}, kEscape{1, {27, 0}};

struct ButtonCase {
  const char* name;
  SDL_GameControllerButton button;
  bool gives;
  KeyPress press;
};

// clang-format off
const ButtonCase kButtonCases[] = {
  {"DpadUp", SDL_CONTROLLER_BUTTON_DPAD_UP, true, kUp},
  {"DpadDown", SDL_CONTROLLER_BUTTON_DPAD_DOWN, true, kDown},
  {"DpadLeft", SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, kLeft},
  {"DpadRight", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true, kRight},
  {"A", SDL_CONTROLLER_BUTTON_A, true, kEnter},
  {"Start", SDL_CONTROLLER_BUTTON_START, true, kEnter},
  {"B", SDL_CONTROLLER_BUTTON_B, true, kEscape},
  {"Back", SDL_CONTROLLER_BUTTON_BACK, true, kEscape},
  {"XIsNothing", SDL_CONTROLLER_BUTTON_X, false, {}},
  {"YIsNothing", SDL_CONTROLLER_BUTTON_Y, false, {}},
  {"GuideIsNothing", SDL_CONTROLLER_BUTTON_GUIDE, false, {}},
  {"ShoulderIsNothing", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false, {}},
  {"StickClickIsNothing", SDL_CONTROLLER_BUTTON_LEFTSTICK, false, {}},
};
// clang-format on

class ButtonTest : public testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonTest, GivesItsKey) {
  const ButtonCase& c = GetParam();
  KeyPress press;
  EXPECT_EQ(MapControllerButton(c.button, press), c.gives);
  if (c.gives) {
    EXPECT_EQ(press, c.press) << "length " << int(press.length) << " bytes " << int(press.bytes[0]) << ","
                              << int(press.bytes[1]);
  }
}

INSTANTIATE_TEST_SUITE_P(Gamepad, ButtonTest, testing::ValuesIn(kButtonCases),
                         [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// A run of stick positions on one axis and the arrows it gives, in order.
struct StickCase {
  const char* name;
  SDL_GameControllerAxis axis;
  std::vector<Sint16> values;
  std::vector<KeyPress> presses;
};

// clang-format off
const StickCase kStickCases[] = {
  {"RightOnceWhileHeld", SDL_CONTROLLER_AXIS_LEFTX, {5000, 20000, 32767, 25000}, {kRight}},
  {"LeftThenBackAndLeftAgain", SDL_CONTROLLER_AXIS_LEFTX, {-32768, 0, -20000}, {kLeft, kLeft}},
  {"RightStraightToLeft", SDL_CONTROLLER_AXIS_LEFTX, {32767, -32768}, {kRight, kLeft}},
  {"EasingOffHalfWayIsNoNewPush", SDL_CONTROLLER_AXIS_LEFTX, {20000, 12000, 20000}, {kRight}},
  {"JustOutsideTheCentreIsNoNewPush", SDL_CONTROLLER_AXIS_LEFTX, {20000, 8192, 20000}, {kRight}},
  {"WithinTheCentreLetsItPushAgain", SDL_CONTROLLER_AXIS_LEFTX, {20000, 8191, 20000}, {kRight, kRight}},
  {"DownIsPositive", SDL_CONTROLLER_AXIS_LEFTY, {30000}, {kDown}},
  {"UpIsNegative", SDL_CONTROLLER_AXIS_LEFTY, {-30000}, {kUp}},
  {"SmallWobbleIsNothing", SDL_CONTROLLER_AXIS_LEFTY, {3000, -3000, 16383, -16383}, {}},
  {"RightStickIsNothing", SDL_CONTROLLER_AXIS_RIGHTX, {32767}, {}},
  {"TriggerIsNothing", SDL_CONTROLLER_AXIS_TRIGGERLEFT, {32767}, {}},
};
// clang-format on

class StickTest : public testing::TestWithParam<StickCase> {};

TEST_P(StickTest, GivesArrowsOncePerPush) {
  const StickCase& c = GetParam();
  StickState stick;
  std::vector<KeyPress> presses;
  for (Sint16 value : c.values) {
    KeyPress press;
    if (MapStickMotion(c.axis, value, stick, press)) presses.push_back(press);
  }
  ASSERT_EQ(presses.size(), c.presses.size());
  for (std::size_t i = 0; i < presses.size(); ++i) EXPECT_EQ(presses[i], c.presses[i]) << "press " << i;
}

INSTANTIATE_TEST_SUITE_P(Gamepad, StickTest, testing::ValuesIn(kStickCases),
                         [](const testing::TestParamInfo<StickCase>& info) { return std::string(info.param.name); });

// A virtual controller through SDL's own event queue, as the window's event loop sees it.
class VirtualPad : public testing::Test {
 protected:
  // The window's own start, watching a folder of the test's own for device nodes.
  void SetUp() override {
    char name[] = "/tmp/vantorisk-devices-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    devices = name;
    ASSERT_TRUE(StartGamepads(pads, devices.c_str())) << SDL_GetError();
  }
  void TearDown() override {
    CloseGamepads(pads);
    SDL_Quit();
    std::filesystem::remove_all(devices);
  }
  // Plugs in a controller with every standard button and axis; returns its device index.
  int Attach() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    return index;
  }
  // Every press the handler gives for the events now queued.
  std::vector<KeyPress> Drain() {
    std::vector<KeyPress> presses;
    ReadGamepads(pads);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      KeyPress press;
      if (HandleGamepadEvent(event, pads, press)) presses.push_back(press);
    }
    return presses;
  }
  SDL_Joystick* Joystick() { return pads.open.empty() ? nullptr : SDL_GameControllerGetJoystick(pads.open[0]); }
  Gamepads pads;
  std::string devices;
};

// Idle, nothing polls: SDL is told not to look for controllers by itself, no wait is cut short for
// them, and a device node that comes wakes the wait with the event that lets SDL look.
TEST_F(VirtualPad, ANewDeviceNodeWakesTheWaitAndNothingElseDoes) {
  EXPECT_FALSE(SDL_GetHintBoolean(SDL_HINT_AUTO_UPDATE_JOYSTICKS, SDL_TRUE))
      << "SDL still polls for controllers at every wait";
  EXPECT_TRUE(std::isinf(GamepadPollInterval(pads))) << "a wait without a controller is cut short";
  ASSERT_GE(pads.watch, 0) << "the device folder is not watched";
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  std::ofstream(devices + "/event7") << "";
  bool woken = false;
  while (!woken && SDL_WaitEventTimeout(&event, 10000)) woken = event.type == gamepadsChanged;
  EXPECT_TRUE(woken) << "a new node in " << devices << " did not wake the wait within 10 s";
  KeyPress press;
  EXPECT_FALSE(HandleGamepadEvent(event, pads, press));
}

TEST_F(VirtualPad, PluggedInPressedAndPulledOut) {
  int index = Attach();
  ASSERT_GE(index, 0);
  Drain();
  ASSERT_EQ(pads.open.size(), 1u) << "the plugged-in controller was not opened";
  EXPECT_LT(GamepadPollInterval(pads), 0.02) << "an open controller is not read while the game waits";
  SDL_Joystick* joystick = Joystick();
  ASSERT_NE(joystick, nullptr);

  struct Step {
    const char* what;
    int button;  // or -1 for the stick's x axis
    Sint16 value;
    std::vector<KeyPress> presses;
  } steps[] = {
      {"A down", SDL_CONTROLLER_BUTTON_A, 1, {kEnter}},
      {"A up", SDL_CONTROLLER_BUTTON_A, 0, {}},
      {"D-pad left down", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, {kLeft}},
      {"D-pad left up", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, {}},
      {"B down", SDL_CONTROLLER_BUTTON_B, 1, {kEscape}},
      {"B up", SDL_CONTROLLER_BUTTON_B, 0, {}},
      {"X down", SDL_CONTROLLER_BUTTON_X, 1, {}},
      {"stick right", -1, 32767, {kRight}},
      {"stick held right", -1, 30000, {}},
      {"stick centred", -1, 0, {}},
      {"stick right again", -1, 32767, {kRight}},
  };
  for (const Step& step : steps) {
    if (step.button >= 0)
      ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, step.button, step.value), 0) << SDL_GetError();
    else
      ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, step.value), 0) << SDL_GetError();
    std::vector<KeyPress> presses = Drain();
    ASSERT_EQ(presses.size(), step.presses.size()) << step.what;
    for (std::size_t i = 0; i < presses.size(); ++i) EXPECT_EQ(presses[i], step.presses[i]) << step.what;
  }

  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  Drain();
  EXPECT_TRUE(pads.open.empty()) << "the pulled-out controller is still open";
  EXPECT_TRUE(pads.sticks.empty()) << "the pulled-out controller's stick is still kept";

  // Plugged in again, it works again.
  ASSERT_GE(Attach(), 0);
  Drain();
  ASSERT_EQ(pads.open.size(), 1u);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(Joystick(), SDL_CONTROLLER_BUTTON_START, 1), 0);
  std::vector<KeyPress> presses = Drain();
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0], kEnter);
}

}  // namespace
