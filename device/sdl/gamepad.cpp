// The gamepad as keys: one table of buttons, the left stick with a dead zone, controllers plugged in and out.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/gamepad.h"

#if defined(__linux__)
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>

#include "device/keys/key_table.h"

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

#if defined(__linux__)
// An open controller is read this often while the game waits: SDL reads its buttons only when asked.
constexpr double kPollInterval = 0.004;

// Sleeps until a device node comes, goes or changes its permissions under /dev/input, then posts
// gamepadsChanged; ends when the pipe is written or closed.
int WatchDevices(void* data) {
  auto& pads = *static_cast<Gamepads*>(data);
  pollfd fds[2] = {{pads.watch, POLLIN, 0}, {pads.stopWatching[0], POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;  // nothing more can be watched: controllers already open still play
    }
    if (fds[1].revents) return 0;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return 0;
    alignas(inotify_event) char buffer[4096];
    while (read(pads.watch, buffer, sizeof buffer) > 0) {
    }
    SDL_Event event{};
    event.type = gamepadsChanged;
    SDL_PushEvent(&event);
  }
}
#endif

StickState& StickOf(Gamepads& pads, SDL_JoystickID controller) {
  for (StickState& stick : pads.sticks)
    if (stick.controller == controller) return stick;
  pads.sticks.push_back(StickState{controller});
  return pads.sticks.back();
}

}  // namespace

Uint32 gamepadsChanged = 0;

bool StartGamepads(Gamepads& pads, const char* devices) {
#if defined(__linux__)
  // SDL would look for controllers every 3 s of an idle wait; the thread waits on the devices instead.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
#endif
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  pads.started = true;
  gamepadsChanged = SDL_RegisterEvents(1);
#if defined(__linux__)
  pads.watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (pads.watch >= 0 && (inotify_add_watch(pads.watch, devices, IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO) < 0 ||
                          pipe2(pads.stopWatching, O_CLOEXEC) != 0 || gamepadsChanged == static_cast<Uint32>(-1) ||
                          !(pads.watcher = SDL_CreateThread(WatchDevices, "gamepads", &pads)))) {
    // No devices to watch (no /dev/input in a container): controllers plugged in before the start still play.
    close(pads.watch);
    pads.watch = -1;
  }
#else
  (void)devices;  // elsewhere SDL keeps looking for controllers by itself
#endif
  UpdateGamepads(pads);
  return true;
}

void UpdateGamepads(Gamepads& pads) {
  if (pads.started) SDL_GameControllerUpdate();
}

void ReadGamepads(Gamepads& pads) {
#if defined(__linux__)
  if (!pads.open.empty() || pads.watch < 0) UpdateGamepads(pads);
#else
  (void)pads;     // SDL reads them at each of its own pumps
#endif
}

double GamepadPollInterval(const Gamepads& pads) {
#if defined(__linux__)
  return pads.open.empty() ? INFINITY : kPollInterval;
#else
  (void)pads;
  return INFINITY;
#endif
}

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
  if (event.type == gamepadsChanged && gamepadsChanged != 0) {
    UpdateGamepads(pads);
    return false;
  }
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
#if defined(__linux__)
  if (pads.watcher) {
    close(pads.stopWatching[1]);
    pads.stopWatching[1] = -1;
    SDL_WaitThread(pads.watcher, nullptr);
  }
  for (int fd : {pads.watch, pads.stopWatching[0], pads.stopWatching[1]})
    if (fd >= 0) close(fd);
#endif
  pads = Gamepads{};
}
