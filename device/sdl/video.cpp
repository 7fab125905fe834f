// The window back end's picture on SDL: frames drawn straight into the window's pixels, or on X11
// through a band of rows, at most one a refresh; the first window fitted to the desktop.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/video.h"

#include <SDL.h>
#if !defined(_WIN32)
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/backend_kit/frame_convert.h"
#include "device/backend_kit/text_cursor.h"
#include "device/file_system.h"
#include "device/journal.h"
#include "device/platform.h"
#include "device/sdl/clock.h"
#include "device/sdl/screenshot.h"
#include "device/sdl/settings.h"
#include "device/sdl/window_icon.h"
#include "device/sdl/window_size.h"
#include "device/sdl/x11_band.h"

namespace {

struct Video {
  SDL_Window* window = nullptr;
  SDL_Surface* staging = nullptr;  // for a window whose pixels are not 32-bit
  // On X11 the picture goes to the window through a band of a few rows, not the window's own pixels.
  bool useBand = false;
  XBand* band = nullptr;
  double refresh = 1.0 / 60;
  double nextShow = 0;  // no frame is sent before this moment: one refresh after the last one
  // The window's pixels as last drawn; new ones (a resize, a first frame) are drawn whole.
  SDL_Surface* drawn = nullptr;
  int drawnWidth = 0;
  int drawnHeight = 0;
  bool stale = true;
  // The picture on show: the last presented frame with the line input's cursor over it when that is
  // lit, kept for redraws on expose and resize.
  std::vector<std::uint8_t> frame;
  int frameWidth = 0;
  int frameHeight = 0;
  // The frame as the program presented it, for PrintScreen and for the cursor's blinking.
  std::vector<std::uint8_t> clean;
  int cleanWidth = 0;
  int cleanHeight = 0;
  std::vector<std::uint8_t> composed;
  CursorBlink blink;
  TextCursor drawnCursor;  // the cursor as `frame` has it, lit or not
  bool drawnLit = false;
  // The first window's place, until the window manager's frame is known (or two seconds have passed).
  bool fitPending = false;
  SDL_Rect usable{0, 0, 640, 480};
  // A kept place is the picture area's, as SDL reports it, but a window manager puts its frame's corner
  // there when the window first shows, the title bar's height above where it was. Until the frame is
  // known (or two seconds in a window have passed), the window is moved back to the kept place.
  bool placePending = false;
  double placeSince = -1;  // when the window was first seen as a window, not fullscreen
  SDL_Point keptPlace{0, 0};
  // The window's size and place the last time it was a window, for the settings kept at the end.
  WindowGeometry windowed;
  std::string title;
};

Video video;

// The window as it closed; kept after the stop.
struct Closed {
  bool known = false;
  WindowGeometry geometry;
  bool fullscreen = false;
};

Closed closed;

// "VANTORISK II", then what drives it: a recording played back, or the keyboard after one, and a recording made.
std::string WindowTitle() {
  std::string name = Settings().playbackName;
  // A control byte in a file name would garble the title bar.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  std::string title = "VANTORISK II";
  if (Playing())
    title += " — playing back " + name;
  else if (!name.empty())
    title += " — played back " + name + ", the keyboard has taken over";
  if (Recording()) title += name.empty() ? " — recording" : ", recording";
  return title;
}

// Whether the kept place shows enough of the window on one of today's screens.
bool PlaceOnAScreen(const WindowGeometry& at) {
  ScreenArea screens[16];
  int count = std::min(SDL_GetNumVideoDisplays(), 16);
  int found = 0;
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0) screens[found++] = {bounds.x, bounds.y, bounds.w, bounds.h};
  }
  return OnSomeScreen({at.x, at.y, at.width, at.height}, screens, found);
}

// The picture's place in the window.
SDL_Rect PictureRect(int width, int height) {
  PictureFit place = FitPicture(width, height, Settings().fit);
  return {place.x, place.y, place.width, place.height};
}

// The four black bars of a `width` x `height` window around the picture at `rect`.
void BordersAround(const SDL_Rect& rect, int width, int height, SDL_Rect borders[4]) {
  borders[0] = {0, 0, width, rect.y};
  borders[1] = {0, rect.y + rect.h, width, height - rect.y - rect.h};
  borders[2] = {0, rect.y, rect.x, rect.h};
  borders[3] = {rect.x + rect.w, rect.y, width - rect.x - rect.w, rect.h};
}

// Scales the frame's rows `fromRow` to `toRow` into `surface` at `rect`, through a 32-bit staging
// surface when the window's pixels are not 0xRRGGBB. Sets `sent` to the rows drawn, unless `whole`.
void DrawRows(SDL_Surface* surface, const SDL_Rect& rect, int fromRow, int toRow, bool whole, SDL_Rect& sent) {
  bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000u &&
                surface->format->Gmask == 0xFF00u && surface->format->Bmask == 0xFFu;
  SDL_Surface* target = surface;
  if (!direct) {
    if (!video.staging || video.staging->w != rect.w || video.staging->h != rect.h) {
      SDL_FreeSurface(video.staging);
      video.staging = SDL_CreateRGBSurfaceWithFormat(0, rect.w, rect.h, 32, SDL_PIXELFORMAT_ARGB8888);
      fromRow = 0;
      toRow = video.frameHeight - 1;
    }
    target = video.staging;
  }
  if (!target || SDL_LockSurface(target) != 0) return;
  auto* pixels = static_cast<std::uint8_t*>(target->pixels);
  if (direct) pixels += rect.y * target->pitch + rect.x * 4;
  OutputRows rows = ScaleRows(video.frame.data(), video.frameWidth, video.frameHeight, fromRow, toRow, rect.w, rect.h,
                              reinterpret_cast<std::uint32_t*>(pixels), target->pitch / 4);
  SDL_UnlockSurface(target);
  SDL_Rect from{0, rows.first, rect.w, rows.end - rows.first};
  SDL_Rect to{rect.x, rect.y + rows.first, rect.w, rows.end - rows.first};
  if (!direct) SDL_BlitSurface(target, &from, surface, &to);
  if (!whole) sent = {rect.x, rect.y + rows.first, rect.w, rows.end - rows.first};
}

// Draws the frame's rows `fromRow` to `toRow` straight into the window's own pixels, scaled to the
// picture: sharp pixels at whole multiples, and mode 7's 200 rows blown up by whole factors, then
// smoothed the rest of the way so that no row shimmers. Pixels the window has not shown yet are
// drawn whole, black around the picture included. Sets `sent` to the part of the window to send.
bool Draw(int fromRow, int toRow, SDL_Rect& sent) {
  SDL_Surface* surface = SDL_GetWindowSurface(video.window);
  if (!surface) return false;
  SDL_Rect rect = PictureRect(surface->w, surface->h);
  bool whole =
      video.stale || surface != video.drawn || surface->w != video.drawnWidth || surface->h != video.drawnHeight;
  sent = {rect.x, rect.y, rect.w, 0};
  if (whole) {
    video.stale = false;
    video.drawn = surface;
    video.drawnWidth = surface->w;
    video.drawnHeight = surface->h;
    fromRow = 0;
    toRow = video.frameHeight - 1;
    sent = {0, 0, surface->w, surface->h};
    SDL_Rect borders[4];
    BordersAround(rect, surface->w, surface->h, borders);
    SDL_FillRects(surface, borders, 4, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  if (video.frame.empty()) {
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, 0, 0, 0));
  } else if (rect.w > 0 && rect.h > 0) {
    DrawRows(surface, rect, fromRow, toRow, whole, sent);
  }
  return sent.w > 0 && sent.h > 0;
}

// As Draw, through the band: each band of output rows is scaled, then copied into the window by
// the X server. False when there can be no band; then the window's own pixels are used from now on.
template <typename Wait>
bool ShowThroughBand(int fromRow, int toRow, const Wait& wait) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(video.window, &width, &height);
  SDL_Rect rect = PictureRect(width, height);
  if (!video.band || BandWidth(video.band) != std::max(rect.w, 1)) {
    CloseBand(video.band);
    video.band = OpenBand(video.window, std::max(rect.w, 1));
    if (!video.band) {
      video.useBand = false;
      return false;
    }
    video.stale = true;
  }
  OutputRows span;
  if (!video.frame.empty()) span = RowsShowing(video.frameHeight, fromRow, toRow, rect.h);
  if (video.stale || width != video.drawnWidth || height != video.drawnHeight) {
    video.stale = false;
    video.drawnWidth = width;
    video.drawnHeight = height;
    SDL_Rect borders[4];
    BordersAround(rect, width, height, borders);
    FillBlack(video.band, borders, 4);
    if (video.frame.empty())
      FillBlack(video.band, &rect, 1);
    else
      span = {0, rect.h};
  }
  bool waited = false;
  for (int y = span.first; y < span.end; y += BandRows(video.band)) {
    OutputRows rows{y, std::min(span.end, y + BandRows(video.band))};
    ScaleOutputRows(video.frame.data(), video.frameWidth, video.frameHeight, rect.w, rect.h, rows,
                    BandPixels(video.band), BandWidth(video.band));
    if (!waited) {
      wait();
      waited = true;
    }
    SendBand(video.band, rect.x, rect.y + rows.first, rect.w, rows.end - rows.first);
  }
  if (!waited) {
    wait();
    FlushBand(video.band);
  }
  return true;
}

// Draws the frame's rows `fromRow` to `toRow` and shows them once `wait` has returned: the
// drawing is done before the wait as far as it can be.
template <typename Wait>
void Show(int fromRow, int toRow, const Wait& wait) {
  if (video.useBand && ShowThroughBand(fromRow, toRow, wait)) return;
  SDL_Rect sent;
  bool drawn = Draw(fromRow, toRow, sent);
  wait();
  if (drawn) SDL_UpdateWindowSurfaceRects(video.window, &sent, 1);
}

// The window manager's frame is known a little after the window is shown: with it, the first
// window may have to be a size smaller, and is placed so that the frame stays inside the usable area.
void FitToDesktop() {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  if (SDL_GetWindowBordersSize(video.window, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0) {
    if (PlatformNow() > 2) video.fitPending = false;  // no frame, or none that the system tells of
    return;
  }
  video.fitPending = false;
  const SDL_Rect& usable = video.usable;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(video.window, &width, &height);
  int scale = FirstWindowScale(usable.w, usable.h, left + right, top + bottom);
  if (640 * scale != width || 480 * scale != height) SDL_SetWindowSize(video.window, 640 * scale, 480 * scale);
  int x = usable.x + left + std::max(0, (usable.w - left - right - 640 * scale) / 2);
  int y = usable.y + top + std::max(0, (usable.h - top - bottom - 480 * scale) / 2);
  SDL_SetWindowPosition(video.window, x, y);
}

// Once the frame is known, moves the window so that its picture area is at the kept place again;
// SDL's move counts the frame in. A fullscreen window waits until it is a window again.
void PlaceAsKept() {
  if (Fullscreen()) return;
  double now = PlatformNow();
  if (video.placeSince < 0) video.placeSince = now;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  if (SDL_GetWindowBordersSize(video.window, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0) {
    if (now - video.placeSince > 2) video.placePending = false;  // no frame, or none that the system tells of
    return;
  }
  video.placePending = false;
  SDL_SetWindowPosition(video.window, video.keptPlace.x, video.keptPlace.y);
}

#if !defined(_WIN32)
// SDL ends its own event wait by sending an event to the window over a second X connection, even
// from the wait itself when a key comes. When the run ends just then, the server may take the
// window's destruction first and answer that event with BadWindow, read only as SDL closes that
// connection. Only that one answer is dropped; every other X error goes to the handler that was there
// before. The handler goes in before SDL's own: SDL puts back the one it found before it closes the
// connections, and that must be this one, not Xlib's default, which ends the process with status 1.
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
constexpr unsigned char kBadWindow = 3;
constexpr unsigned char kSendEventRequest = 25;
XlibErrorHandler previousXHandler = nullptr;

int DropLateWakeupError(void* display, XlibError* error) {
  if (error->errorCode == kBadWindow && error->requestCode == kSendEventRequest) return 0;
  return previousXHandler ? previousXHandler(display, error) : 0;
}

using XlibIOErrorHandler = int (*)(void*);
XlibIOErrorHandler previousXIOHandler = nullptr;

// Xlib ends the process (status 1) when its connection fails, memory running out among the causes: that
// one ends as memory running out does, with its message and status 0. Nothing can be drawn any more, and
// no file is being written while the program talks to the X server.
int EndOutOfMemory(void* display) {
  if (errno == ENOMEM) {
    static const char kMessage[] = "Out of memory\n";
    ssize_t ignored = write(2, kMessage, sizeof kMessage - 1);
    (void)ignored;
    _exit(0);
  }
  return previousXIOHandler ? previousXIOHandler(display) : 0;
}

void InstallXErrorHandler() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!xlib) return;  // no Xlib: SDL cannot draw through it either
  auto setHandler = reinterpret_cast<XlibErrorHandler (*)(XlibErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
  if (setHandler) previousXHandler = setHandler(DropLateWakeupError);
  auto setIOHandler = reinterpret_cast<XlibIOErrorHandler (*)(XlibIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
  if (setIOHandler) previousXIOHandler = setIOHandler(EndOutOfMemory);
}
#else
void InstallXErrorHandler() {}  // Windows has no Xlib
#endif

// Why there is no display to show the window on, as SDL's error.
void SetNoDisplayError() {
  if (const char* display = SDL_getenv("DISPLAY"))
    SDL_SetError("the X display '%s' cannot be reached", display);
  else
    SDL_SetError("no desktop to show it on (DISPLAY and WAYLAND_DISPLAY are unset)");
}

// Without a Wayland display SDL still asks the Wayland library, which complains on stderr about
// XDG_RUNTIME_DIR when that is unset too: then the X driver (when DISPLAY names a display) and the
// console driver are tried in SDL's own order, and Wayland is left out. The player's own
// SDL_VIDEODRIVER still wins.
bool StartVideo() {
#if defined(_WIN32)
  return SDL_Init(SDL_INIT_VIDEO) == 0;  // Windows' own video driver, always there
#else
  const char* display = SDL_getenv("DISPLAY");
  if (display) InstallXErrorHandler();
  if (SDL_getenv("SDL_VIDEODRIVER") || SDL_getenv("WAYLAND_DISPLAY")) return SDL_Init(SDL_INIT_VIDEO) == 0;
  for (const char* driver : {"x11", "kmsdrm"}) {
    if (!display && std::string(driver) == "x11") continue;
    setenv("SDL_VIDEODRIVER", driver, 1);
    bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
    unsetenv("SDL_VIDEODRIVER");
    if (started) return true;
  }
  SetNoDisplayError();
  return false;
#endif
}

}  // namespace

const char* OpenWindow() {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's class is the menu entry's name, so that a desktop puts the window under its icon.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", VANTORISK_APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", VANTORISK_APP_ID, 0);
  if (!StartVideo()) return "no display";
  // Without a display SDL falls back to drawing nowhere; only a player who asks for that gets it.
  std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    SetNoDisplayError();
    return "no display";
  }
  // The picture is drawn straight into the window's pixels. On X11 the shared-memory image is both
  // the cheapest and the sharpest way for a picture this small; elsewhere SDL's own choice (a
  // texture) stays, since some systems have no other way. The player's own setting still wins.
  if (driver == "x11") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // On X11 the band comes first: the game then holds a few rows, not the whole window's pixels.
  video.useBand = driver == "x11";
  // The largest whole multiple of 640 x 480 that fits the desktop, less its panels.
  SDL_Rect usable{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const WindowSettings& settings = Settings();
  int scale = settings.startScale > 0 ? settings.startScale : FirstWindowScale(usable.w, usable.h, 0, 0);
  // Without a scale asked for, the window comes back as the last run left it.
  bool restore = settings.restore && settings.startScale == 0;
  WindowGeometry at{640 * scale, 480 * scale};
  if (restore) {
    at = settings.restoreAt;
    // Departure: a kept size larger than this desktop opened a window larger than the screen, which was
    // then saved back; it is cut to the usable desktop first, and its place is checked at that size.
    ScreenArea fitted = FitKeptSize({at.x, at.y, at.width, at.height}, {usable.x, usable.y, usable.w, usable.h});
    at.width = fitted.width;
    at.height = fitted.height;
    at.placed = at.placed && PlaceOnAScreen(at);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.startFullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int x = at.placed ? at.x : SDL_WINDOWPOS_CENTERED;
  int y = at.placed ? at.y : SDL_WINDOWPOS_CENTERED;
  video.title = WindowTitle();
  video.window = SDL_CreateWindow(video.title.c_str(), x, y, at.width, at.height, flags);
  if (!video.window) return "window";
  SetWalkerWindowIcon(video.window);
  video.usable = usable;
  video.windowed = at;
  video.fitPending = !restore && settings.startScale == 0 && !settings.startFullscreen;
  video.placePending = restore && at.placed;
  video.keptPlace = {at.x, at.y};
  FitToDesktop();
  if (video.placePending) PlaceAsKept();
  if (settings.startFullscreen) ShowPointer(false);

  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) video.refresh = 1.0 / mode.refresh_rate;
  Redraw();
  return nullptr;
}

void CloseWindow() {
  if (video.window) {
    NoteWindowPlace();
    closed = {true, video.windowed, Fullscreen()};
  }
  SDL_FreeSurface(video.staging);
  CloseBand(video.band);
  if (video.window) SDL_DestroyWindow(video.window);
  video = Video{};
}

bool WindowOpen() { return video.window != nullptr; }

void NoteWindowPlace() {
  if (!video.window || Fullscreen() || (SDL_GetWindowFlags(video.window) & SDL_WINDOW_MINIMIZED)) return;
  WindowGeometry& at = video.windowed;
  SDL_GetWindowSize(video.window, &at.width, &at.height);
  // Before the window is back at its kept place, that place stays the one to keep.
  if (!video.placePending) SDL_GetWindowPosition(video.window, &at.x, &at.y);
  at.placed = true;
}

void ShowWindowTitle() {
  if (!video.window) return;
  std::string title = WindowTitle();
  if (title == video.title) return;
  video.title = title;
  SDL_SetWindowTitle(video.window, title.c_str());
}

bool LastWindow(WindowGeometry& geometry, bool& fullscreen) {
  if (!closed.known) return false;
  geometry = closed.geometry;
  fullscreen = closed.fullscreen;
  return true;
}

void Redraw() {
  video.stale = true;
  Show(0, video.frameHeight - 1, [] {});
}

void FitToDesktopWhenKnown() {
  if (video.fitPending) FitToDesktop();
  if (video.placePending) PlaceAsKept();
}

bool Fullscreen() { return SDL_GetWindowFlags(video.window) & SDL_WINDOW_FULLSCREEN_DESKTOP; }

void ShowPointer(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

void ToggleFullscreen() {
  bool full = Fullscreen();
  SDL_SetWindowFullscreen(video.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  ShowPointer(full);
}

void SaveScreenshot() {
  if (video.clean.empty()) return;
  namespace fs = std::filesystem;
  std::error_code error;
  for (int number = 1; number <= 9999; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "screenshot-%04d.png", number);
    fs::path path = Utf8Path(Settings().screenshotFolder) / name;
    if (fs::exists(path, error)) continue;
    std::string message;
    if (!WriteScreenshot(Utf8Name(path), video.clean.data(), video.cleanWidth, video.cleanHeight, message))
      std::fprintf(stderr, "vantorisk: %s\n", message.c_str());
    return;
  }
}

namespace {

// The rows of `picture` that differ from the picture on show, as first and last; false when none do.
// A picture of another size differs everywhere.
bool ChangedRows(const std::vector<std::uint8_t>& picture, int width, int height, int& fromRow, int& toRow) {
  fromRow = 0;
  toRow = height - 1;
  if (width != video.frameWidth || height != video.frameHeight || video.frame.empty()) return true;
  auto differs = [&](int row) {
    std::size_t at = static_cast<std::size_t>(row) * width;
    return std::memcmp(picture.data() + at, video.frame.data() + at, width) != 0;
  };
  while (fromRow <= toRow && !differs(fromRow)) ++fromRow;
  if (fromRow > toRow) return false;
  while (!differs(toRow)) --toRow;
  return true;
}

// The presented frame with the cursor over it as it is lit at `now`; false when the picture on show
// is that already. Sets the rows to draw.
bool ComposeWithCursor(double now, int& fromRow, int& toRow) {
  bool lit = CursorLit(video.blink, now);
  int width = video.cleanWidth;
  int height = video.cleanHeight;
  ComposePicture(video.clean.data(), width, height, video.blink.cursor, lit, video.composed);
  video.drawnCursor = video.blink.cursor;
  video.drawnLit = lit;
  if (!ChangedRows(video.composed, width, height, fromRow, toRow)) return false;
  video.frame.swap(video.composed);
  video.frameWidth = width;
  video.frameHeight = height;
  return true;
}

}  // namespace

void PlatformTextCursor(const TextCursor& cursor) { SetBlinkCursor(video.blink, cursor, PlatformNow()); }

void KeepCursorLit() { video.blink.since = PlatformNow(); }

double NextCursorBlink() { return NextCursorChange(video.blink, PlatformNow()); }

int AwaitWindowEvent(double seconds) {
  if (!video.band) return -1;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return 1;
  return AwaitServer(video.band, static_cast<int>(std::ceil(seconds * 1000))) ? 1 : 0;
}

void ShowCursorAsDue() {
  if (!video.window || video.clean.empty()) return;
  double now = PlatformNow();
  if (video.blink.cursor == video.drawnCursor && CursorLit(video.blink, now) == video.drawnLit) return;
  int fromRow = 0;
  int toRow = 0;
  if (ComposeWithCursor(now, fromRow, toRow)) Show(fromRow, toRow, [] {});
}

// Only the rows that differ from the picture on show are drawn and sent; the same picture again shows nothing new.
void PlatformPresent(const std::uint8_t* pixels, int width, int height) {
  if (!video.window) return;
  video.clean.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  video.cleanWidth = width;
  video.cleanHeight = height;
  int fromRow = 0;
  int toRow = 0;
  if (!ComposeWithCursor(PlatformNow(), fromRow, toRow)) return;
  // At most one frame per refresh: the window's pixels have no vsync. The frame is drawn before the
  // wait, and the next refresh counts from the deadline this one met, so frames drawn back to back
  // show one a refresh and a frame after a pause shows at once.
  double shown = 0;
  Show(fromRow, toRow, [&shown] {
    shown = PlatformNow();
    if (shown < video.nextShow) {
      SleepUntil(video.nextShow);
      shown = video.nextShow;
    }
  });
  video.nextShow = shown + video.refresh;
}
