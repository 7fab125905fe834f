// Preloaded into the game by window_test.sh: the event SDL sends to its window to end its own wait
// stays in its connection's buffer until that connection closes, so the X server takes the window's
// destruction first, as a busy server now and then does.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

Display* held = nullptr;  // the connection the wake-up went out on

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" Status XSendEvent(Display* display, Window window, Bool propagate, long mask, XEvent* event) {
  static auto real = Real<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
  if (event->type == ClientMessage && event->xclient.message_type == XInternAtom(display, "_SDL_WAKEUP", True))
    held = display;
  return real(display, window, propagate, mask, event);
}

extern "C" int XFlush(Display* display) {
  static auto real = Real<int (*)(Display*)>("XFlush");
  return display == held ? 0 : real(display);
}
