// Key-to-picture latency of a window: runs a command that sends a key through XTEST, notes when the
// X server hands the key out (an XInput2 raw key event on the root window), then polls a square
// of the picture until it shows the change. Prints the milliseconds between the two.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Usage: key_latency WINDOW X Y W H changed|white COMMAND...
//   X Y W H: a rectangle of the 640 x 480 picture. "changed": any of its pixels differs from
//   before the key; "white": every one of them is white. The picture's place in the window is
//   found from the window itself: black outside the largest whole multiple of 640 x 480 means
//   whole-factor scaling, otherwise the largest 4:3 rectangle.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Place {
  int x, y, w, h;
};

Place WholeFactor(int width, int height) {
  int factor = std::max(1, std::min(width / 640, height / 480));
  return {(width - 640 * factor) / 2, (height - 480 * factor) / 2, 640 * factor, 480 * factor};
}

Place Fill(int width, int height) {
  Place p{0, 0, width, width * 3 / 4};
  if (p.h > height) p = {0, 0, height * 4 / 3, height};
  return {(width - p.w) / 2, (height - p.h) / 2, p.w, p.h};
}

bool BlackOutside(XImage* image, Place p) {
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
      if (!inside && (XGetPixel(image, x, y) & 0xFFFFFF) != 0) return false;
    }
  return true;
}

// The rectangle of the picture being watched: one sample at the middle of each of its picture pixels.
struct Square {
  Place place;
  int sx, sy, sw, sh;            // in the 640 x 480 picture
  int left, top, width, height;  // in the window
  int SampleX(int x) const { return place.x + static_cast<int>((x + 0.5) * place.w / 640); }
  int SampleY(int y) const { return place.y + static_cast<int>((y + 0.5) * place.h / 480); }
};

// Where the picture lies in the window, found from the window itself, and the square in it.
Square FindSquare(Display* display, Window window, int sx, int sy, int sw, int sh) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  XImage* whole = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  Square square{Fill(attributes.width, attributes.height), sx, sy, sw, sh, 0, 0, 0, 0};
  Place sharp = WholeFactor(attributes.width, attributes.height);
  if (sharp.w != square.place.w && BlackOutside(whole, sharp)) square.place = sharp;
  XDestroyImage(whole);
  square.left = square.SampleX(sx);
  square.top = square.SampleY(sy);
  square.width = square.SampleX(sx + sw - 1) - square.left + 1;
  square.height = square.SampleY(sy + sh - 1) - square.top + 1;
  return square;
}

std::vector<unsigned long> Samples(Display* display, Window window, const Square& square) {
  XImage* image = XGetImage(display, window, square.left, square.top, square.width, square.height, AllPlanes, ZPixmap);
  std::vector<unsigned long> values;
  for (int y = square.sy; y < square.sy + square.sh; ++y)
    for (int x = square.sx; x < square.sx + square.sw; ++x)
      values.push_back(XGetPixel(image, square.SampleX(x) - square.left, square.SampleY(y) - square.top) & 0xFFFFFF);
  XDestroyImage(image);
  return values;
}

// Raw key presses on the root window from now on; the XInput2 opcode, or -1 without XInput2.
int ListenForKeys(Display* display) {
  int opcode, event, error, major = 2, minor = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(display, &major, &minor) != Success)
    return -1;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  XSync(display, False);
  return opcode;
}

// When the X server handed out the next key press, or 0 when none came within five seconds.
double WaitForKey(Display* display, int opcode) {
  double spawned = Now();
  for (;;) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.xcookie.type == GenericEvent && e.xcookie.extension == opcode && XGetEventData(display, &e.xcookie)) {
        bool key = e.xcookie.evtype == XI_RawKeyPress;
        XFreeEventData(display, &e.xcookie);
        if (key) return Now();
      }
    }
    if (Now() - spawned > 5) return 0;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    timeval wait{0, 10000};
    select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &wait);
  }
}

// When the square showed the change (white all over, or other than `before`), or 0 after five seconds.
double WaitForPicture(Display* display, Window window, const Square& square, bool wantWhite,
                      const std::vector<unsigned long>& before, double keyed) {
  for (;;) {
    std::vector<unsigned long> now = Samples(display, window, square);
    bool done =
        wantWhite ? std::all_of(now.begin(), now.end(), [](unsigned long v) { return v == 0xFFFFFF; }) : now != before;
    if (done) return Now();
    if (Now() - keyed > 5) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: key_latency WINDOW X Y W H changed|white COMMAND...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "key_latency: no display\n");
    return 1;
  }
  Window window = std::strtoul(argv[1], nullptr, 0);
  bool wantWhite = std::string(argv[6]) == "white";
  int opcode = ListenForKeys(display);
  if (opcode < 0) {
    std::fprintf(stderr, "key_latency: no XInput2\n");
    return 1;
  }
  Square square =
      FindSquare(display, window, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  std::vector<unsigned long> before = Samples(display, window, square);
  pid_t child;
  if (posix_spawnp(&child, argv[7], nullptr, nullptr, argv + 7, environ) != 0) {
    std::fprintf(stderr, "key_latency: cannot run %s\n", argv[7]);
    return 1;
  }
  double keyed = WaitForKey(display, opcode);
  if (keyed == 0) {
    std::fprintf(stderr, "key_latency: the key never came\n");
    return 1;
  }
  double shown = WaitForPicture(display, window, square, wantWhite, before, keyed);
  if (shown == 0) {
    std::fprintf(stderr, "key_latency: the picture never changed\n");
    return 1;
  }
  int status;
  waitpid(child, &status, 0);
  std::printf("%.1f\n", (shown - keyed) * 1e3);
  return 0;
}
