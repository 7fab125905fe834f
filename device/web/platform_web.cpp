// The browser platform: the picture on a canvas, the page's keys, a clock that stops in a hidden
// tab, waits that hand control back to the browser, and a Web Audio square wave for the speaker.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "device/backend_kit/frame_convert.h"
#include "device/backend_kit/text_cursor.h"
#include "device/failure.h"
#include "device/keys/codepage.h"
#include "device/screen.h"
#include "device/web/key_map_web.h"
#include "device/web/png_stored.h"
#include "device/web/store.h"
#include "device/web/web.h"

// clang-format off
EM_JS(double, WebNow, (), { return Module.vantorisk.now(); });

// Sleeps through Asyncify: the browser runs until a key, a resize, a visibility change or the
// deadline (milliseconds on WebNow's clock, infinite for none).
// `keyOnly`: the program waits for a key alone, however often the cursor's blink wakes the wait.
EM_ASYNC_JS(void, WebWait, (double deadline, bool keyOnly), { await Module.vantorisk.wait(deadline, keyOnly); });

// Takes the oldest queued key event: its code and key into the buffers, the flags as the result
// (1 Shift, 2 Ctrl, 4 Alt, 8 Num Lock, 16 repeat); -1 when the queue is empty.
EM_JS(int, WebTakeKey, (char* code, int codeSize, char* key, int keySize), {
  const event = Module.vantoriskControls.keys.shift();
  if (!event) return -1;
  stringToUTF8(event.code, code, codeSize);
  stringToUTF8(event.key, key, keySize);
  return (event.shift ? 1 : 0) | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0) | (event.numLock ? 8 : 0) |
         (event.repeat ? 16 : 0);
});

// The page's size in CSS pixels and the device pixels per CSS pixel; true once after each resize.
EM_JS(int, WebPageSize, (int* width, int* height, double* ratio), {
  HEAP32[width >> 2] = document.getElementById('game').clientWidth;
  HEAP32[height >> 2] = document.getElementById('game').clientHeight;
  HEAPF64[ratio >> 3] = window.devicePixelRatio || 1;
  const resized = Module.vantorisk.resized;
  Module.vantorisk.resized = false;
  return resized;
});

EM_JS(int, WebOneToOne, (), { return Module.vantorisk.oneToOne; });
EM_JS(int, WebFitRule, (), { return Module.vantorisk.fitRule; });

// A test's watch on every presented screen, RGBA bytes without the cursor.
EM_JS(bool, WebWatchesPresents, (), { return typeof window.vantoriskOnPresent === 'function'; });
EM_JS(void, WebPresented, (const std::uint32_t* rgba, int width, int height), {
  window.vantoriskOnPresent(new Uint8Array(HEAPU8.buffer, rgba, width * height * 4), width, height);
});

// The screen at its own size, RGBA bytes, to be shown on the canvas (picture.js); only rows `first`
// to `end` differ from the screen shown before.
EM_JS(void, WebShow, (const std::uint32_t* rgba, int width, int height, int first, int end), {
  Module.vantoriskPicture.present(new Uint8Array(HEAPU8.buffer, rgba, width * height * 4), width, height, first, end);
});

// The canvas: `width` x `height` device pixels (0: the screen's own size) shown at `left`, `top`,
// `cssWidth` x `cssHeight` in CSS pixels.
EM_JS(void, WebPlace, (int width, int height, double left, double top, double cssWidth, double cssHeight), {
  Module.vantoriskPicture.setPlace({ width : width, height : height, left : left, top : top, cssWidth : cssWidth,
                                     cssHeight : cssHeight });
});

EM_JS(void, WebTone, (double frequency, double seconds), { Module.vantoriskSound.tone(frequency, seconds); });
EM_JS(void, WebToneStop, (), { Module.vantoriskSound.toneStop(); });
EM_JS(void, WebDownload, (const std::uint8_t* bytes, int size), {
  Module.vantorisk.download(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, WebFullscreen, (), { Module.vantorisk.fullscreen(); });
EM_JS(void, WebEnded, (const char* how), {
  Module.vantorisk.ended = UTF8ToString(how);
  Module.vantoriskSpeech.ended();
});

// Each text the program writes, as the runner's transcript has it, and the screen it lands on (the
// count of clears), for the page's live region (speech.js).
EM_JS(void, WebSay, (int row, int column, const char* text, int clears), {
  Module.vantoriskSpeech.text(row, column, UTF8ToString(text), clears);
});
EM_JS(void, WebSayFigure, (int row, int column), { Module.vantoriskSpeech.figure(row, column); });
EM_JS(void, WebSayEnding, (), { Module.vantoriskSpeech.ending(); });
// clang-format on

namespace {

struct Page {
  bool started = false;
  double clockStart = 0;
  std::uint64_t presses = 0;
  std::vector<std::uint8_t> frame;
  int frameWidth = 0;
  int frameHeight = 0;
  std::vector<std::uint32_t> rgba;
  // The line input's cursor, drawn over the frame on the canvas and never into the frame (the
  // screenshot stays the program's screen), as the canvas has it.
  CursorBlink blink;
  TextCursor drawnCursor;
  bool drawnLit = false;
  std::vector<std::uint8_t> picture;
};

Page page;

void Post(const KeyPress& press) {
  ++page.presses;
  page.blink.since = PlatformNow();  // the cursor stays lit while keys come
  PostKeyPress(press);
}

// The 16 colours as the canvas takes them: red, green, blue, alpha in memory order.
std::array<std::uint32_t, 16> MakeRgba() {
  std::array<std::uint32_t, 16> table{};
  for (int colour = 0; colour < 16; ++colour) {
    const std::uint8_t bytes[4] = {kPalette[colour][0], kPalette[colour][1], kPalette[colour][2], 0xFF};
    std::memcpy(&table[colour], bytes, sizeof bytes);
  }
  return table;
}

const std::array<std::uint32_t, 16> kRgba = MakeRgba();

// Fits the picture to the page's size in device pixels, so it stays sharp at any pixel ratio;
// with ?scale=1 the canvas takes the screen's own size.
void Place(int cssWidth, int cssHeight, double ratio) {
  if (WebOneToOne()) return WebPlace(0, 0, 0, 0, 0, 0);
  int deviceWidth = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
  int deviceHeight = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
  PictureFit fit = FitPicture(deviceWidth, deviceHeight, static_cast<FitRule>(std::clamp(WebFitRule(), 0, 2)));
  int width = std::max(fit.width, 4), height = std::max(fit.height, 3);
  double left = fit.x / ratio, top = fit.y / ratio;
  // At a whole pixel ratio the canvas starts at a whole CSS pixel, and a fill takes whole CSS pixels
  // too: the browser rounds a box at a third of a pixel its own way and then scales the whole canvas
  // by a pixel, which blurs it or drops a column. A whole multiple keeps its size in device pixels
  // (2x at ratio 3 is 1280, 426.67 CSS pixels): a pixel less would blend every column.
  int whole = static_cast<int>(std::lround(ratio));
  if (whole > 1 && std::fabs(ratio - whole) < 1e-6) {
    if (fit.factor == 0) {
      width -= width % whole;
      height -= height % whole;
    }
    left = (deviceWidth - width) / 2 / whole;
    top = (deviceHeight - height) / 2 / whole;
  }
  WebPlace(width, height, left, top, width / ratio, height / ratio);
}

// Places the picture again once the page has been resized.
void PlaceIfResized() {
  int cssWidth, cssHeight;
  double ratio;
  if (WebPageSize(&cssWidth, &cssHeight, &ratio)) Place(cssWidth, cssHeight, ratio);
}

// Colour numbers as the canvas's RGBA pixels.
void ToRgba(const std::vector<std::uint8_t>& colours, std::vector<std::uint32_t>& rgba) {
  rgba.resize(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) rgba[i] = kRgba[colours[i] & 15];
}

// The frame on the canvas, with the cursor over it as it is lit now; only rows `first` to `end` changed,
// unless the cursor did.
void Show(int first, int end) {
  bool lit = CursorLit(page.blink, PlatformNow());
  if (lit != page.drawnLit || page.blink.cursor != page.drawnCursor) {
    first = 0;
    end = page.frameHeight;
  }
  page.drawnCursor = page.blink.cursor;
  page.drawnLit = lit;
  ComposePicture(page.frame.data(), page.frameWidth, page.frameHeight, page.drawnCursor, page.drawnLit, page.picture);
  // The rows that did not change are in the canvas's colours already.
  if (page.rgba.size() != page.picture.size()) {
    first = 0;
    end = page.frameHeight;
    page.rgba.resize(page.picture.size());
  }
  std::size_t from = static_cast<std::size_t>(first) * page.frameWidth,
              to = static_cast<std::size_t>(end) * page.frameWidth;
  for (std::size_t i = from; i < to; ++i) page.rgba[i] = kRgba[page.picture[i] & 15];
  WebShow(page.rgba.data(), page.frameWidth, page.frameHeight, first, end);
}

void SaveScreenshot() {
  if (page.frame.empty()) return;
  std::vector<std::uint8_t> png = EncodeIndexedPng(page.frame.data(), page.frameWidth, page.frameHeight);
  WebDownload(png.data(), static_cast<int>(png.size()));
}

void Drain() {
  char code[64], key[64];
  int flags;
  while ((flags = WebTakeKey(code, sizeof code, key, sizeof key)) >= 0) {
    WebKeyEvent event{code, key, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
    bool repeat = flags & 16;
    WebKeyAction action = MapWebKey(event);
    switch (action.kind) {
      case WebKeyAction::Post:
        Post(action.press);
        // A character the code page lacks cannot be typed: the keyboard says so.
        if (action.lacking) PlatformBell();
        break;
      case WebKeyAction::Fullscreen:
        if (!repeat) WebFullscreen();
        break;
      case WebKeyAction::Screenshot:
        if (!repeat) SaveScreenshot();
        break;
    }
  }
  PlaceIfResized();
}

}  // namespace

void WebRunEnded(const char* how) { WebEnded(how); }

namespace {

// A text in the screen's code page as UTF-8, a control byte as a space.
void SayText(int row, int column, std::string_view text) {
  std::string utf8;
  for (unsigned char c : text) {
    char32_t u = c >= 128 ? kCp437Upper[c - 128] : c < 32 || c == 127 ? U' ' : c;
    if (u < 0x80) {
      utf8 += static_cast<char>(u);
    } else if (u < 0x800) {
      utf8 += {static_cast<char>(0xC0 | u >> 6), static_cast<char>(0x80 | (u & 63))};
    } else {
      utf8 += {static_cast<char>(0xE0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 63)),
               static_cast<char>(0x80 | (u & 63))};
    }
  }
  WebSay(row, column, utf8.c_str(), ScreenClears());
}

void SayNote(ScreenNote note, int row, int column) {
  if (note == ScreenNote::Figure) WebSayFigure(row, column);
  if (note == ScreenNote::Ending) WebSayEnding();
}

}  // namespace

void PlatformStart() {
  SetTextWriteHook(SayText);
  SetScreenNoteHook(SayNote);
  page = Page{};
  page.started = true;
  page.clockStart = WebNow();
}

void PlatformStop() {
  WebToneStop();
  page.started = false;  // the last picture stays on the page
}

double PlatformNow() { return (WebNow() - page.clockStart) / 1000.0; }

void PlatformPumpEvents(double waitUntil) {
  if (!page.started) throw RunEnded{};
  std::uint64_t before = page.presses;
  Drain();
  FollowThePage();
  while (page.presses == before) {
    double now = PlatformNow();
    if (waitUntil - now <= 0) return;
    // A line input's cursor blinks while the program waits; without one nothing wakes the wait.
    bool lit = CursorLit(page.blink, now);
    if (!page.frame.empty() && (lit != page.drawnLit || (lit && page.blink.cursor != page.drawnCursor)))
      Show(0, page.frameHeight);
    double until = std::min(waitUntil, NextCursorChange(page.blink, now));
    // The wait runs to the deadline itself, not for a length counted from when it began.
    WebWait(std::isinf(until) ? until : page.clockStart + until * 1000.0, std::isinf(waitUntil));
    Drain();
    FollowThePage();
  }
}

void PlatformPresent(const std::uint8_t* pixels, int width, int height) {
  // The rows that changed: the title's walker is a few rows of a still screen.
  int first = 0, end = height;
  if (width == page.frameWidth && height == page.frameHeight) {
    auto row = [&](int y) { return static_cast<std::size_t>(y) * width; };
    while (first < end && std::memcmp(pixels + row(first), page.frame.data() + row(first), width) == 0) ++first;
    while (end > first && std::memcmp(pixels + row(end - 1), page.frame.data() + row(end - 1), width) == 0) --end;
  }
  page.frame.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  page.frameWidth = width;
  page.frameHeight = height;
  PlaceIfResized();
  Show(first, end);
  if (WebWatchesPresents()) {
    std::vector<std::uint32_t> clean;
    ToRgba(page.frame, clean);
    WebPresented(clean.data(), width, height);
  }
}

void PlatformTextCursor(const TextCursor& cursor) { SetBlinkCursor(page.blink, cursor, PlatformNow()); }

void PlatformTone(int frequency, double seconds) {
  if (frequency < 20 || frequency > 20000 || seconds <= 0) return WebToneStop();  // beyond hearing: silence
  WebTone(frequency, seconds);
}

void PlatformToneStop() { WebToneStop(); }

void PlatformBell() { WebTone(800, 0.25); }

// The score file's store across the page's tabs: the page's half is Module.vantoriskStore (store.js).
namespace {

EM_ASYNC_JS(int, StoreLock, (int fd), {
  var stream = FS.getStream(fd);
  return (await Module.vantoriskStore.lock(stream ? stream.path : "")) ? 1 : 0;
});
EM_JS(void, StoreUnlock, (), { Module.vantoriskStore.unlock(); });
// Whether `path` may hold another tab's write: only then does an open wait on the store. Under the
// lock the file is always read, since its last holder may not have said yet that it wrote it.
EM_JS(bool, StoreMayHaveChanged, (const char* path),
      { return Module.vantoriskStore.mayHaveChanged(UTF8ToString(path)); });
EM_ASYNC_JS(void, StoreRefreshPath, (const char* path),
            { await Module.vantoriskStore.refresh(UTF8ToString(path), false); });
// True once the copy of the open file `fd` is what the store holds.
EM_ASYNC_JS(int, StoreRefreshFile, (int fd), {
  var stream = FS.getStream(fd);
  return stream ? (await Module.vantoriskStore.refresh(stream.path, true)).length == 0 : 1;
});

}  // namespace

bool WebStoreLock(int fd) { return StoreLock(fd) != 0; }
void WebStoreUnlock() { StoreUnlock(); }
void WebStoreRefreshPath(const char* path) {
  if (StoreMayHaveChanged(path)) StoreRefreshPath(path);
}
bool WebStoreRefreshFile(int fd) { return StoreRefreshFile(fd) != 0; }
