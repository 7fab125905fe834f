// The window platform on SDL2: a 4:3 window, the keyboard, a monotonic clock and a square-wave speaker.
#include <SDL.h>
#if !defined(_WIN32)
#include <dlfcn.h>
#endif
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/failure.h"
#include "device/frame_convert.h"
#include "device/png_file.h"
#include "device/sdl/gamepad.h"
#include "device/sdl/key_map.h"
#include "device/sdl/screenshot.h"
#include "device/sdl/window.h"
#include "device/sdl/window_size.h"
#include "device/sdl/x11_band.h"

namespace {

struct Window {
  SDL_Window* window = nullptr;
  SDL_Surface* staging = nullptr;  // for a window whose pixels are not 32-bit
  // On X11 the picture goes to the window through a band of a few rows, not the window's own pixels.
  bool useBand = false;
  XBand* band = nullptr;
  bool ended = false;
  double refresh = 1.0 / 60;
  double nextShow = 0;  // no frame is sent before this moment: one refresh after the last one
  // The window's pixels as last drawn; new ones (a resize, a first frame) are drawn whole.
  SDL_Surface* drawn = nullptr;
  int drawnWidth = 0, drawnHeight = 0;
  bool stale = true;
  // The last presented frame, kept for redraws on expose and resize and for PrintScreen.
  std::vector<std::uint8_t> frame;
  int frameWidth = 0;
  int frameHeight = 0;
  std::uint64_t presses = 0;
  // A character key went down; its text event has not come yet.
  bool awaitingText = false;
  // The last key down posted its own press: its text event, if any, is not a second key.
  bool swallowText = false;
  std::string screenshotFolder = ".";
  Gamepads pads;
  bool padsTried = false;
  // The first window's place, until the window manager's frame is known (or two seconds have passed).
  bool fitPending = false;
  SDL_Rect usable{0, 0, 640, 480};
  // Set by the command line before the start; kept across a stop.
  bool smooth = false;
  bool startFullscreen = false;
  int startScale = 0;
  bool muted = false;
  bool audioTried = false;
  SDL_AudioDeviceID audio = 0;
  int audioRate = 0;
  double audioUntil = 0;
};

Window sdl;
timespec clockStart;

timespec Deadline(double seconds) {
  timespec t = clockStart;
  double whole = std::floor(seconds);
  t.tv_sec += static_cast<time_t>(whole);
  t.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
  if (t.tv_nsec >= 1000000000L) t.tv_sec += 1, t.tv_nsec -= 1000000000L;
  return t;
}

void SleepUntil(double seconds) {
  timespec t = Deadline(seconds);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

void Post(const KeyPress& press) {
  ++sdl.presses;
  PostKeyPress(press);
}

// The picture's place in the window.
SDL_Rect PictureRect(int width, int height) {
  PicturePlace place = PlacePicture(width, height, sdl.smooth);
  return {place.x, place.y, place.width, place.height};
}

// Draws the frame's rows `fromRow` to `toRow` straight into the window's own pixels, scaled to the
// picture: sharp pixels at whole multiples, and mode 7's 200 rows blown up by whole factors, then
// smoothed the rest of the way so that no row shimmers. Pixels the window has not shown yet are
// drawn whole, black around the picture included. Sets `sent` to the part of the window to send.
bool Draw(int fromRow, int toRow, SDL_Rect& sent) {
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
  if (!surface) return false;
  SDL_Rect rect = PictureRect(surface->w, surface->h);
  bool whole = sdl.stale || surface != sdl.drawn || surface->w != sdl.drawnWidth || surface->h != sdl.drawnHeight;
  sent = {rect.x, rect.y, rect.w, 0};
  if (whole) {
    sdl.stale = false, sdl.drawn = surface, sdl.drawnWidth = surface->w, sdl.drawnHeight = surface->h;
    fromRow = 0, toRow = sdl.frameHeight - 1;
    sent = {0, 0, surface->w, surface->h};
    SDL_Rect borders[4] = {{0, 0, surface->w, rect.y},
                           {0, rect.y + rect.h, surface->w, surface->h - rect.y - rect.h},
                           {0, rect.y, rect.x, rect.h},
                           {rect.x + rect.w, rect.y, surface->w - rect.x - rect.w, rect.h}};
    SDL_FillRects(surface, borders, 4, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  if (sdl.frame.empty()) {
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, 0, 0, 0));
  } else if (rect.w > 0 && rect.h > 0) {
    bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000u &&
                  surface->format->Gmask == 0xFF00u && surface->format->Bmask == 0xFFu;
    SDL_Surface* target = surface;
    if (!direct) {
      if (!sdl.staging || sdl.staging->w != rect.w || sdl.staging->h != rect.h) {
        SDL_FreeSurface(sdl.staging);
        sdl.staging = SDL_CreateRGBSurfaceWithFormat(0, rect.w, rect.h, 32, SDL_PIXELFORMAT_ARGB8888);
        fromRow = 0, toRow = sdl.frameHeight - 1;
      }
      target = sdl.staging;
    }
    if (target && SDL_LockSurface(target) == 0) {
      auto* pixels = static_cast<std::uint8_t*>(target->pixels);
      if (direct) pixels += rect.y * target->pitch + rect.x * 4;
      OutputRows rows = ScaleRows(sdl.frame.data(), sdl.frameWidth, sdl.frameHeight, fromRow, toRow, rect.w, rect.h,
                                  reinterpret_cast<std::uint32_t*>(pixels), target->pitch / 4);
      SDL_UnlockSurface(target);
      SDL_Rect from{0, rows.first, rect.w, rows.end - rows.first};
      SDL_Rect to{rect.x, rect.y + rows.first, rect.w, rows.end - rows.first};
      if (!direct) SDL_BlitSurface(target, &from, surface, &to);
      if (!whole) sent = {rect.x, rect.y + rows.first, rect.w, rows.end - rows.first};
    }
  }
  return sent.w > 0 && sent.h > 0;
}

// As Draw, through the band: each band of output rows is scaled, then copied into the window by
// the X server. False when there can be no band; then the window's own pixels are used from now on.
template <typename Wait>
bool ShowThroughBand(int fromRow, int toRow, const Wait& wait) {
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl.window, &width, &height);
  SDL_Rect rect = PictureRect(width, height);
  if (!sdl.band || BandWidth(sdl.band) != std::max(rect.w, 1)) {
    CloseBand(sdl.band);
    sdl.band = OpenBand(sdl.window, std::max(rect.w, 1));
    if (!sdl.band) {
      sdl.useBand = false;
      return false;
    }
    sdl.stale = true;
  }
  OutputRows span;
  if (!sdl.frame.empty()) span = RowsShowing(sdl.frameHeight, fromRow, toRow, rect.h);
  if (sdl.stale || width != sdl.drawnWidth || height != sdl.drawnHeight) {
    sdl.stale = false, sdl.drawnWidth = width, sdl.drawnHeight = height;
    SDL_Rect borders[4] = {{0, 0, width, rect.y},
                           {0, rect.y + rect.h, width, height - rect.y - rect.h},
                           {0, rect.y, rect.x, rect.h},
                           {rect.x + rect.w, rect.y, width - rect.x - rect.w, rect.h}};
    FillBlack(sdl.band, borders, 4);
    if (sdl.frame.empty()) FillBlack(sdl.band, &rect, 1);
    else span = {0, rect.h};
  }
  bool waited = false;
  for (int y = span.first; y < span.end; y += BandRows(sdl.band)) {
    OutputRows rows{y, std::min(span.end, y + BandRows(sdl.band))};
    ScaleOutputRows(sdl.frame.data(), sdl.frameWidth, sdl.frameHeight, rect.w, rect.h, rows, BandPixels(sdl.band),
                    BandWidth(sdl.band));
    if (!waited) wait(), waited = true;
    SendBand(sdl.band, rect.x, rect.y + rows.first, rect.w, rows.end - rows.first);
  }
  if (!waited) wait(), FlushBand(sdl.band);
  return true;
}

// Draws the frame's rows `fromRow` to `toRow` and shows them once `wait` has returned: the
// drawing is done before the wait as far as it can be.
template <typename Wait>
void Show(int fromRow, int toRow, const Wait& wait) {
  if (sdl.useBand && ShowThroughBand(fromRow, toRow, wait)) return;
  SDL_Rect sent;
  bool drawn = Draw(fromRow, toRow, sent);
  wait();
  if (drawn) SDL_UpdateWindowSurfaceRects(sdl.window, &sent, 1);
}

// The whole window again, at once (it was uncovered or resized).
void Redraw() {
  sdl.stale = true;
  Show(0, sdl.frameHeight - 1, [] {});
}

void SaveScreenshot() {
  if (sdl.frame.empty()) return;
  namespace fs = std::filesystem;
  std::error_code error;
  for (int number = 1; number <= 9999; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "screenshot-%04d.png", number);
    fs::path path = fs::path(sdl.screenshotFolder) / name;
    if (fs::exists(path, error)) continue;
    std::string message;
    if (!WriteScreenshot(path.string(), sdl.frame.data(), sdl.frameWidth, sdl.frameHeight, message))
      std::fprintf(stderr, "vantorisk: %s\n", message.c_str());
    return;
  }
}

// The window manager's frame is known a little after the window is shown: with it, the first
// window may have to be a size smaller, and is placed so that the frame stays inside the usable area.
void FitToDesktop() {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(sdl.window, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0) {
    if (PlatformNow() > 2) sdl.fitPending = false;  // no frame, or none that the system tells of
    return;
  }
  sdl.fitPending = false;
  const SDL_Rect& usable = sdl.usable;
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl.window, &width, &height);
  int scale = FirstWindowScale(usable.w, usable.h, left + right, top + bottom);
  if (640 * scale != width || 480 * scale != height) SDL_SetWindowSize(sdl.window, 640 * scale, 480 * scale);
  int x = usable.x + left + std::max(0, (usable.w - left - right - 640 * scale) / 2);
  int y = usable.y + top + std::max(0, (usable.h - top - bottom - 480 * scale) / 2);
  SDL_SetWindowPosition(sdl.window, x, y);
}

bool Fullscreen() { return SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP; }

// The pointer stays out of the picture in fullscreen and while the player types; moving the mouse
// over a window brings it back.
void ShowPointer(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

void ToggleFullscreen() {
  bool full = Fullscreen();
  SDL_SetWindowFullscreen(sdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  ShowPointer(full);
}

// Closes off a character key whose text never came (a dead key, Alt with a letter): still a press.
void EndKeyDown() {
  if (sdl.awaitingText) Post(KeyPress{});
  sdl.awaitingText = false;
}

void Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: sdl.ended = true; break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Redraw();
      break;
    case SDL_MOUSEMOTION:
      if (!Fullscreen()) ShowPointer(true);
      break;
    case SDL_KEYDOWN: {
      EndKeyDown();
      ShowPointer(false);
      sdl.swallowText = true;
      KeyAction action = MapKeyDown(event.key.keysym.sym, event.key.keysym.mod, event.key.keysym.scancode);
      switch (action.kind) {
        case KeyAction::Post: Post(action.press); break;
        case KeyAction::AwaitText: sdl.awaitingText = true, sdl.swallowText = false; break;
        case KeyAction::Fullscreen:
          if (!event.key.repeat) ToggleFullscreen();
          break;
        case KeyAction::Screenshot:
          if (!event.key.repeat) SaveScreenshot();
          break;
        case KeyAction::Ignore: break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (sdl.swallowText) break;
      sdl.awaitingText = false;
      for (const TextKey& key : MapText(event.text.text)) {
        Post(key.press);
        // A character the code page lacks cannot be typed: the keyboard says so.
        if (key.lacking) PlatformBell();
      }
      break;
    default: {
      KeyPress press;
      if (HandleGamepadEvent(event, sdl.pads, press)) {
        EndKeyDown();
        ShowPointer(false);
        Post(press);
      }
      break;
    }
  }
}

void Drain() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
  if (sdl.fitPending) FitToDesktop();
  EndKeyDown();
  if (sdl.audio && sdl.audioUntil > 0 && PlatformNow() > sdl.audioUntil) {
    SDL_PauseAudioDevice(sdl.audio, 1);  // no silence played while idle
    sdl.audioUntil = 0;
  }
  if (sdl.ended) throw RunEnded{};
}

#if !defined(_WIN32)
// ALSA reports a missing sound card on stderr, eight lines of it, before SDL hears of the failure.
// The game plays on silently without sound, so those lines are only noise: give ALSA a handler
// that drops them (SDL loads the same library, so the handler holds for SDL's use of it too).
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;  // no ALSA, nothing to say
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(DropAlsaMessage);
}

// SDL ends its own event wait by sending an event to the window over a second X connection. When
// the run ends just then, the server may take the window's destruction first and answer that event
// with BadWindow, and Xlib's default handler would end the process with status 1 at its very end.
// Only that one answer is dropped; every other X error goes to the handler that was there before.
// Xlib's error record as its ABI has it (its headers' macros clash with our names, so not included).
struct XlibError {
  int type;
  void* display;
  unsigned long resourceId;
  unsigned long serial;
  unsigned char errorCode;
  unsigned char requestCode;
  unsigned char minorCode;
};
using XlibErrorHandler = int (*)(void*, XlibError*);
constexpr unsigned char kBadWindow = 3, kSendEventRequest = 25;
XlibErrorHandler previousXHandler = nullptr;

int DropLateWakeupError(void* display, XlibError* error) {
  if (error->errorCode == kBadWindow && error->requestCode == kSendEventRequest) return 0;
  return previousXHandler ? previousXHandler(display, error) : 0;
}

void InstallXErrorHandler() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
  if (!xlib) return;  // SDL is not drawing through Xlib
  auto setHandler = reinterpret_cast<XlibErrorHandler (*)(XlibErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
  if (setHandler) previousXHandler = setHandler(DropLateWakeupError);
}
#else
// Windows has neither ALSA nor Xlib.
void SilenceAlsa() {}
void InstallXErrorHandler() {}
#endif

void OpenAudio() {
  if (sdl.audioTried) return;
  sdl.audioTried = true;
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: the game plays on silently
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  sdl.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  sdl.audioRate = want.freq;
}

// A square wave like the PC speaker's, replacing whatever was still sounding.
void Sound(int frequency, double seconds) {
  if (sdl.audio) SDL_ClearQueuedAudio(sdl.audio);
  if (frequency < 20 || frequency > 20000 || seconds <= 0 || sdl.muted) return;  // beyond hearing: silence
  OpenAudio();
  if (!sdl.audio) return;
  std::vector<Sint16> samples(static_cast<std::size_t>(seconds * sdl.audioRate));
  double half = sdl.audioRate / (2.0 * frequency);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<long>(i / half) % 2 ? -5000 : 5000;
  SDL_QueueAudio(sdl.audio, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
  SDL_PauseAudioDevice(sdl.audio, 0);
  sdl.audioUntil = PlatformNow() + seconds + 0.25;
}

// Without a Wayland display SDL still asks the Wayland library, which complains on stderr about
// XDG_RUNTIME_DIR when that is unset too: then the X driver (when DISPLAY names a display) and the
// console driver are tried in SDL's own order, and Wayland is left out. The player's own
// SDL_VIDEODRIVER still wins.
bool StartVideo() {
#if defined(_WIN32)
  return SDL_Init(SDL_INIT_VIDEO) == 0;  // Windows' own video driver, always there
#else
  if (SDL_getenv("SDL_VIDEODRIVER") || SDL_getenv("WAYLAND_DISPLAY")) return SDL_Init(SDL_INIT_VIDEO) == 0;
  const char* display = SDL_getenv("DISPLAY");
  for (const char* driver : {"x11", "kmsdrm"}) {
    if (!display && std::string(driver) == "x11") continue;
    setenv("SDL_VIDEODRIVER", driver, 1);
    bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
    unsetenv("SDL_VIDEODRIVER");
    if (started) return true;
  }
  if (display) SDL_SetError("the X display '%s' cannot be reached", display);
  else SDL_SetError("no desktop to show it on (DISPLAY and WAYLAND_DISPLAY are unset)");
  return false;
#endif
}

}  // namespace

void SetScreenshotFolder(std::string folder) { sdl.screenshotFolder = std::move(folder); }

void SetSmoothScaling(bool smooth) { sdl.smooth = smooth; }

void SetWindowStart(bool fullscreen, int scale) { sdl.startFullscreen = fullscreen, sdl.startScale = scale; }

void SetMuted(bool muted) { sdl.muted = muted; }

void PlatformStart() {
  clock_gettime(CLOCK_MONOTONIC, &clockStart);
  sdl.ended = false;
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's class is the menu entry's name, so that a desktop puts the window under its icon.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", VANTORISK_APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", VANTORISK_APP_ID, 0);
  auto unavailable = [](const char* what) {
    std::fprintf(stderr, "vantorisk: cannot open the window: %s: %s\n", what, SDL_GetError());
    PlatformStop();
    Fail("Device unavailable");
  };
  if (!StartVideo()) unavailable("no display");
  // Without a display SDL falls back to drawing nowhere; only a player who asks for that gets it.
  std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    if (const char* display = SDL_getenv("DISPLAY")) SDL_SetError("the X display '%s' cannot be reached", display);
    else SDL_SetError("no desktop to show it on (DISPLAY and WAYLAND_DISPLAY are unset)");
    unavailable("no display");
  }
  // The picture is drawn straight into the window's pixels. On X11 the shared-memory image is both
  // the cheapest and the sharpest way for a picture this small; elsewhere SDL's own choice (a
  // texture) stays, since some systems have no other way. The player's own setting still wins.
  if (driver == "x11") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    InstallXErrorHandler();
  }
  // On X11 the band comes first: the game then holds a few rows, not the whole window's pixels.
  sdl.useBand = driver == "x11";
  sdl.useBand = driver == "x11";
  // The largest whole multiple of 640 x 480 that fits the desktop, less its panels.
  SDL_Rect usable{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  int scale = sdl.startScale > 0 ? sdl.startScale : FirstWindowScale(usable.w, usable.h, 0, 0);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (sdl.startFullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdl.window =
      SDL_CreateWindow("VANTORISK II", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, flags);
  if (!sdl.window) unavailable("window");
  sdl.usable = usable;
  sdl.fitPending = sdl.startScale == 0 && !sdl.startFullscreen;
  FitToDesktop();
  if (sdl.startFullscreen) ShowPointer(false);

  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) sdl.refresh = 1.0 / mode.refresh_rate;
  Redraw();
}

void PlatformStop() {
  CloseGamepads(sdl.pads);
  if (sdl.audio) SDL_CloseAudioDevice(sdl.audio);
  SDL_FreeSurface(sdl.staging);
  CloseBand(sdl.band);
  if (sdl.window) SDL_DestroyWindow(sdl.window);
  SDL_Quit();
  Window kept;
  kept.screenshotFolder = std::move(sdl.screenshotFolder);
  kept.startFullscreen = sdl.startFullscreen, kept.startScale = sdl.startScale, kept.muted = sdl.muted;
  kept.smooth = sdl.smooth;
  sdl = std::move(kept);
  sdl.ended = true;
}

double PlatformNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - clockStart.tv_sec) + (now.tv_nsec - clockStart.tv_nsec) * 1e-9;
}

void PlatformPumpEvents(double waitUntil) {
  if (!sdl.window) throw RunEnded{};  // no window: no key can ever come
  // Gamepads are a bonus, looked for once the first picture is up so that start-up stays quick;
  // without the subsystem the keyboard still plays. Controllers already plugged in come as events.
  if (!sdl.padsTried) sdl.padsTried = true, SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  std::uint64_t before = sdl.presses;
  Drain();
  while (sdl.presses == before) {
    double left = waitUntil - PlatformNow();
    if (left <= 0) return;
    SDL_Event event;
    if (std::isinf(left)) {
      if (SDL_WaitEvent(&event)) Handle(event);
    } else if (left > 0.002) {
      // SDL waits in whole milliseconds: wake a little early, then sleep to the exact deadline.
      if (SDL_WaitEventTimeout(&event, static_cast<int>(left * 1000) - 1)) Handle(event);
    } else {
      SleepUntil(waitUntil);
    }
    Drain();
  }
}

void PlatformPresent(const std::uint8_t* pixels, int width, int height) {
  if (!sdl.window) return;
  // Only the rows that differ from the frame on show are drawn and sent; the same frame again shows nothing new.
  int fromRow = 0, toRow = height - 1;
  if (width == sdl.frameWidth && height == sdl.frameHeight && !sdl.frame.empty()) {
    auto differs = [&](int row) {
      std::size_t at = static_cast<std::size_t>(row) * width;
      return std::memcmp(pixels + at, sdl.frame.data() + at, width) != 0;
    };
    while (fromRow <= toRow && !differs(fromRow)) ++fromRow;
    if (fromRow > toRow) return;
    while (!differs(toRow)) --toRow;
  }
  sdl.frame.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  sdl.frameWidth = width, sdl.frameHeight = height;
  // At most one frame per refresh: the window's pixels have no vsync. The frame is drawn before the
  // wait, and the next refresh counts from the deadline this one met, so frames drawn back to back
  // show one a refresh and a frame after a pause shows at once.
  double shown = 0;
  Show(fromRow, toRow, [&shown] {
    shown = PlatformNow();
    if (shown < sdl.nextShow) SleepUntil(sdl.nextShow), shown = sdl.nextShow;
  });
  sdl.nextShow = shown + sdl.refresh;
}

void PlatformTone(int frequency, double seconds) { Sound(frequency, seconds); }

void PlatformToneStop() {
  if (sdl.audio) SDL_ClearQueuedAudio(sdl.audio);
}

void PlatformBell() { Sound(800, 0.25); }
