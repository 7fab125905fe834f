// The X11 band: a shared-memory image of a few rows, copied into the game's window by the X server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/x11_band.h"

#if defined(VANTORISK_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>

// Puts the picture into an X11 window a strip at a time, so that no copy of the whole window is
// held. OpenBand shares one image of a few rows with the X server, or returns null when it cannot,
// and the caller then draws another way. The caller scales rows into BandPixels, and SendBand has
// the server copy them to their place before the same memory is filled again. FillBlack only
// queues its rectangles; the sync in SendBand or FlushBand carries them out. CloseBand ends the
// sharing on both sides.
struct XBand {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
};

namespace {

// About 2 MB: a band holds a walker's step at 4K, yet the game stays small.
constexpr int kBandBytes = 2 << 20;
// Up to this many bytes (a cursor's blink at 4K) go in the request itself: no wait for the server.
constexpr long kCopiedBytes = 256 << 10;

bool attachFailed = false;
// Stands in for the default X handler, which would end the process; a refused attach merely sets
// the flag.
int NoteAttachFailure(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

}  // namespace

XBand* OpenBand(SDL_Window* window, int width) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (width <= 0 || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (!XShmQueryExtension(display) || !XGetWindowAttributes(display, info.info.x11.window, &attributes)) return nullptr;
  auto* band = new XBand{display, info.info.x11.window};
  // At width 640 a row takes 2560 bytes, so 2097152 / 2560 gives 819 rows; at 3840 it gives 136.
  int rows = std::max(1, kBandBytes / (4 * width));
  // The image keeps a pointer to `segment`, so the XBand must stay at one address while the image
  // lives.
  band->image =
      XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr, &band->segment, width, rows);
  // Callers write 0xRRGGBB words with BandWidth as the row step, so padded rows or another pixel
  // layout rule the band out.
  bool usable = band->image && band->image->bits_per_pixel == 32 && band->image->red_mask == 0xFF0000u &&
                band->image->green_mask == 0xFF00u && band->image->blue_mask == 0xFFu &&
                band->image->bytes_per_line == 4 * width &&
                (band->image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
  if (usable) {
    band->segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(4) * width * rows, IPC_CREAT | 0600);
    usable = band->segment.shmid >= 0;
  }
  if (usable) {
    band->segment.shmaddr = band->image->data = static_cast<char*>(shmat(band->segment.shmid, nullptr, 0));
    usable = band->segment.shmaddr != reinterpret_cast<char*>(-1);
    if (usable) {
      // A display on another machine may offer shared memory yet refuse to attach ours.
      XSync(display, False);
      attachFailed = false;
      auto* before = XSetErrorHandler(NoteAttachFailure);
      XShmAttach(display, &band->segment);
      // The attach is only queued until here: its error must arrive before the old handler
      // returns.
      XSync(display, False);
      XSetErrorHandler(before);
      if (attachFailed) {
        shmdt(band->segment.shmaddr);
        band->segment.shmaddr = nullptr;
        usable = false;
      }
    } else {
      band->segment.shmaddr = band->image->data = nullptr;
    }
    shmctl(band->segment.shmid, IPC_RMID, nullptr);  // gone once both sides let go
  }
  if (!usable) {
    if (band->image) {
      band->image->data = nullptr;
      XDestroyImage(band->image);
    }
    delete band;
    return nullptr;
  }
  band->gc = XCreateGC(display, band->window, 0, nullptr);
  XSetForeground(display, band->gc, 0);  // black in 0xRRGGBB
  return band;
}

void CloseBand(XBand* band) {
  if (!band) return;
  XShmDetach(band->display, &band->segment);
  XSync(band->display, False);
  shmdt(band->segment.shmaddr);
  band->image->data = nullptr;
  XDestroyImage(band->image);
  XFreeGC(band->display, band->gc);
  delete band;
}

int BandWidth(const XBand* band) { return band->image->width; }
int BandRows(const XBand* band) { return band->image->height; }
std::uint32_t* BandPixels(XBand* band) { return reinterpret_cast<std::uint32_t*>(band->image->data); }

void SendBand(XBand* band, int x, int y, int width, int rows) {
  // A few rows are copied into the request, so the band is free at once; more are read by the
  // server from the shared memory, and the band is drawn again only once it has them.
  if (4L * width * rows <= kCopiedBytes) {
    XPutImage(band->display, band->window, band->gc, band->image, 0, 0, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(rows));
    XFlush(band->display);
    return;
  }
  XShmPutImage(band->display, band->window, band->gc, band->image, 0, 0, x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(rows), False);
  XSync(band->display, False);
}

bool AwaitServer(XBand* band, int milliseconds) {
  // What was drawn is flushed as it is sent (SendBand), and SDL flushes its own requests.
  if (XEventsQueued(band->display, QueuedAlready) > 0) return true;
  pollfd connection{ConnectionNumber(band->display), POLLIN, 0};
  return poll(&connection, 1, milliseconds) != 0;  // an error too: the events' reading finds it
}

// Empty bars are skipped; a negative size would turn huge as unsigned.
void FillBlack(XBand* band, const SDL_Rect* rects, int count) {
  for (int i = 0; i < count; ++i)
    if (rects[i].w > 0 && rects[i].h > 0)
      XFillRectangle(band->display, band->window, band->gc, rects[i].x, rects[i].y, static_cast<unsigned>(rects[i].w),
                     static_cast<unsigned>(rects[i].h));
}

void FlushBand(XBand* band) { XSync(band->display, False); }

#else
// Without X11 at build time the window's own surface is the only way.
XBand* OpenBand(SDL_Window*, int) { return nullptr; }
void CloseBand(XBand*) {}
int BandWidth(const XBand*) { return 0; }
int BandRows(const XBand*) { return 0; }
std::uint32_t* BandPixels(XBand*) { return nullptr; }
void SendBand(XBand*, int, int, int, int) {}
bool AwaitServer(XBand*, int) { return true; }
void FillBlack(XBand*, const SDL_Rect*, int) {}
void FlushBand(XBand*) {}
#endif
