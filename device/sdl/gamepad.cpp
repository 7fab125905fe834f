// The gamepad as keys: one table of buttons, the left stick with a dead zone, controllers plugged in and out.
#include "device/sdl/gamepad.h"

#include <algorithm>

#include "device/host/key_table.h"

namespace {

struct ButtonKey {
  Uint8 button;
  PcKey key;
};

// clang-format off
const ButtonKey kButtonKeys[] = {
  {SDL_CONTROLLER_BUTTON_DPAD_UP, PcKey::Up},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PcKey::Down},
  {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PcKey::Left},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PcKey::Right},
  {SDL_CONTROLLER_BUTTON_A, PcKey::Enter},          {SDL_CONTROLLER_BUTTON_START, PcKey::Enter},
  {SDL_CONTROLLER_BUTTON_B, PcKey::Escape},         {SDL_CONTROLLER_BUTTON_BACK, PcKey::Escape},
};
// clang-format on

// Past half way is a push; back within a quarter of the centre lets the axis push again.
constexpr int kPushed = 16384;
constexpr int kCentred = 8192;

KeyPress PressOf(PcKey key) { return LookUpPcKey(key, 0).press; }

StickState& StickOf(Gamepads& pads, SDL_JoystickID controller) {
  for (StickState& stick : pads.sticks)
    if (stick.controller == controller) return stick;
  pads.sticks.push_back(StickState{controller});
  return pads.sticks.back();
}

}  // namespace

bool MapControllerButton(Uint8 button, KeyPress& press) {
  for (const ButtonKey& entry : kButtonKeys)
    if (entry.button == button) {
      press = PressOf(entry.key);
      return true;
    }
  return false;
}

bool MapStickMotion(Uint8 axis, Sint16 value, StickState& stick, KeyPress& press) {
  if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return false;
  int& at = axis == SDL_CONTROLLER_AXIS_LEFTX ? stick.x : stick.y;
  if (value > -kCentred && value < kCentred) {
    at = 0;
    return false;
  }
  int pushed = value >= kPushed ? 1 : value <= -kPushed ? -1 : 0;
  if (pushed == 0 || pushed == at) return false;  // between the zones, or still held the same way
  at = pushed;
  if (axis == SDL_CONTROLLER_AXIS_LEFTX)
    press = PressOf(pushed > 0 ? PcKey::Right : PcKey::Left);
  else
    press = PressOf(pushed > 0 ? PcKey::Down : PcKey::Up);  // SDL's y axis points down
  return true;
}

bool HandleGamepadEvent(const SDL_Event& event, Gamepads& pads, KeyPress& press) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
        if (std::find(pads.open.begin(), pads.open.end(), pad) == pads.open.end())
          pads.open.push_back(pad);
        else
          SDL_GameControllerClose(pad);  // already open: SDL counted this opening once more
      }
      return false;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(event.cdevice.which)) {
        SDL_GameControllerClose(pad);
        pads.open.erase(std::remove(pads.open.begin(), pads.open.end(), pad), pads.open.end());
      }
      std::erase_if(pads.sticks, [&](const StickState& s) { return s.controller == event.cdevice.which; });
      return false;
    case SDL_CONTROLLERBUTTONDOWN: return MapControllerButton(event.cbutton.button, press);
    case SDL_CONTROLLERAXISMOTION:
      return MapStickMotion(event.caxis.axis, event.caxis.value, StickOf(pads, event.caxis.which), press);
    default: return false;
  }
}

void CloseGamepads(Gamepads& pads) {
  for (SDL_GameController* pad : pads.open) SDL_GameControllerClose(pad);
  pads = Gamepads{};
}
