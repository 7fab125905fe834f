// Key-to-picture latency of a window: runs a command that sends a key through XTEST, notes when the
// X server hands the key out (an XInput2 raw key event on the root window), then polls a square
// of the picture until it shows the change. Prints the milliseconds between the two.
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: key_latency WINDOW X Y W H changed|white COMMAND...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::fprintf(stderr, "key_latency: no display\n"), 1;
  Window window = std::strtoul(argv[1], nullptr, 0);
  int sx = std::atoi(argv[2]), sy = std::atoi(argv[3]), sw = std::atoi(argv[4]), sh = std::atoi(argv[5]);
  bool wantWhite = std::string(argv[6]) == "white";

  int opcode, event, error, major = 2, minor = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(display, &major, &minor) != Success)
    return std::fprintf(stderr, "key_latency: no XInput2\n"), 1;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  XSync(display, False);

  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  XImage* whole = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  Place place = Fill(attributes.width, attributes.height);
  Place sharp = WholeFactor(attributes.width, attributes.height);
  if (sharp.w != place.w && BlackOutside(whole, sharp)) place = sharp;
  // One sample at the middle of each picture pixel of the rectangle.
  auto sampleX = [&](int x) { return place.x + static_cast<int>((x + 0.5) * place.w / 640); };
  auto sampleY = [&](int y) { return place.y + static_cast<int>((y + 0.5) * place.h / 480); };
  int left = sampleX(sx), top = sampleY(sy);
  int width = sampleX(sx + sw - 1) - left + 1, height = sampleY(sy + sh - 1) - top + 1;
  auto samples = [&](XImage* image) {
    std::vector<unsigned long> values;
    for (int y = sy; y < sy + sh; ++y)
      for (int x = sx; x < sx + sw; ++x)
        values.push_back(XGetPixel(image, sampleX(x) - left, sampleY(y) - top) & 0xFFFFFF);
    return values;
  };
  XImage* first = XGetImage(display, window, left, top, width, height, AllPlanes, ZPixmap);
  std::vector<unsigned long> before = samples(first);
  XDestroyImage(first);
  XDestroyImage(whole);

  pid_t child;
  if (posix_spawnp(&child, argv[7], nullptr, nullptr, argv + 7, environ) != 0)
    return std::fprintf(stderr, "key_latency: cannot run %s\n", argv[7]), 1;
  double spawned = Now(), keyed = 0;
  while (keyed == 0) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.xcookie.type == GenericEvent && e.xcookie.extension == opcode && XGetEventData(display, &e.xcookie)) {
        if (e.xcookie.evtype == XI_RawKeyPress) keyed = Now();
        XFreeEventData(display, &e.xcookie);
      }
    }
    if (keyed != 0) break;
    if (Now() - spawned > 5) return std::fprintf(stderr, "key_latency: the key never came\n"), 1;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    timeval wait{0, 10000};
    select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &wait);
  }
  for (;;) {
    XImage* image = XGetImage(display, window, left, top, width, height, AllPlanes, ZPixmap);
    std::vector<unsigned long> now = samples(image);
    XDestroyImage(image);
    bool done =
        wantWhite ? std::all_of(now.begin(), now.end(), [](unsigned long v) { return v == 0xFFFFFF; }) : now != before;
    if (done) break;
    if (Now() - keyed > 5) return std::fprintf(stderr, "key_latency: the picture never changed\n"), 1;
  }
  double shown = Now();
  int status;
  waitpid(child, &status, 0);
  std::printf("%.1f\n", (shown - keyed) * 1e3);
  return 0;
}
