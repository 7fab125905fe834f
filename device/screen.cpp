// Screen services on one buffer of colour numbers, the size of the largest mode.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/screen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "device/failure.h"
#include "device/font.h"
#include "device/platform.h"
#include "device/random.h"

const std::uint8_t kPalette[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

namespace {

constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 480;

struct ScreenState {
  int mode = 0;
  int width = 640;
  int height = 400;
  int cellHeight = 16;
  int textRows = 25;
  int textColumns = 80;
  int cursorRow = 1;
  int cursorColumn = 1;
  // The text window scrolls by turning a ring of text rows: logical row t lives in band
  // (t + windowTurn) mod (textRows - 1). Pixel operations flatten the ring first.
  int windowTurn = 0;
  bool changed = false;
  TextWriteHook hook = nullptr;
  ScreenNoteHook noteHook = nullptr;
  int clears = 0;
  std::uint8_t pixels[kMaxWidth * kMaxHeight] = {};
};

ScreenState screen;

int WindowRows() { return screen.textRows - 1; }

void Flatten() {
  if (screen.windowTurn == 0) return;
  std::size_t band = static_cast<std::size_t>(screen.cellHeight) * screen.width;
  std::rotate(screen.pixels, screen.pixels + band * screen.windowTurn, screen.pixels + band * WindowRows());
  screen.windowTurn = 0;
}

inline void Put(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return;
  screen.pixels[y * screen.width + x] = static_cast<std::uint8_t>(colour);
}

void Blank() {
  std::memset(screen.pixels, 0, static_cast<std::size_t>(screen.width) * screen.height);
  screen.windowTurn = 0;
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  screen.changed = true;
  ++screen.clears;
}

void SetGeometry(int mode) {
  screen.mode = mode;
  if (mode == 7) {
    screen.width = 320;
    screen.height = 200;
    screen.cellHeight = 8;
    screen.textRows = 25;
    screen.textColumns = 40;
  } else if (mode == 12) {
    screen.width = 640;
    screen.height = 480;
    screen.cellHeight = 16;
    screen.textRows = 30;
    screen.textColumns = 80;
  } else {
    screen.width = 640;
    screen.height = 400;
    screen.cellHeight = 16;
    screen.textRows = 25;
    screen.textColumns = 80;
  }
}

// The pixel row where a text row's band starts, through the window's ring.
int BandTop(int row) {
  int band = row - 1;
  if (band < WindowRows()) band = (band + screen.windowTurn) % WindowRows();
  return band * screen.cellHeight;
}

// The eight pixels of each glyph row pattern: colour 15 where a bit is set, 0 elsewhere.
struct GlyphRows {
  std::uint8_t pixels[256][8];
  constexpr GlyphRows() : pixels() {
    for (int bits = 0; bits < 256; ++bits)
      for (int x = 0; x < 8; ++x) pixels[bits][x] = (bits & (0x80 >> x)) ? 15 : 0;
  }
};
constexpr GlyphRows kGlyphRows;

// Each image plane byte as eight bytes of 1 or 0 in memory order, leftmost pixel first.
struct PlaneBits {
  std::uint64_t pixels[256];
  constexpr PlaneBits() : pixels() {
    for (int bits = 0; bits < 256; ++bits) {
      std::uint64_t row = 0;
      for (int x = 0; x < 8; ++x)
        if (bits & (0x80 >> x))
          row |= std::uint64_t{1} << (8 * (std::endian::native == std::endian::little ? x : 7 - x));
      pixels[bits] = row;
    }
  }
};
constexpr PlaneBits kPlaneBits;

void DrawGlyph(int row, int column, std::uint8_t code) {
  const std::uint8_t* glyph = screen.cellHeight == 16 ? kGlyphs8x16[code] : kGlyphs8x8[code];
  std::uint8_t* cell = screen.pixels + BandTop(row) * screen.width + (column - 1) * 8;
  // Whole rows of eight pixels at a time: long score lists are mostly text.
  for (int y = 0; y < screen.cellHeight; ++y, cell += screen.width) std::memcpy(cell, kGlyphRows.pixels[glyph[y]], 8);
}

void ScrollWindow() {
  screen.windowTurn = (screen.windowTurn + 1) % WindowRows();
  // The band that was the top row comes back as the bottom row, blank.
  std::memset(screen.pixels + BandTop(WindowRows()) * screen.width, 0,
              static_cast<std::size_t>(screen.cellHeight) * screen.width);
}

void LineEnd() {
  if (screen.cursorRow >= WindowRows()) {
    screen.cursorRow = WindowRows();
    ScrollWindow();
  } else {
    ++screen.cursorRow;
  }
  screen.cursorColumn = 1;
  screen.changed = true;
}

void WriteText(std::string_view text) {
  if (text.empty()) return;
  int room = screen.textColumns - screen.cursorColumn + 1;
  if (screen.cursorColumn != 1 && static_cast<int>(text.size()) > room) LineEnd();
  // The transcript names the cell where the text's first character lands.
  if (screen.hook) screen.hook(screen.cursorRow, screen.cursorColumn, text);
  for (unsigned char c : text) {
    // The cursor may stand just past the last column; the next character wraps.
    if (screen.cursorColumn > screen.textColumns) LineEnd();
    DrawGlyph(screen.cursorRow, screen.cursorColumn, c);
    ++screen.cursorColumn;
  }
  screen.changed = true;
}

void CheckRectangle(int& x1, int& y1, int& x2, int& y2, const CallSite& where) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 < 0 || y1 < 0 || x2 >= screen.width || y2 >= screen.height) Fail("Illegal function call", where);
}

}  // namespace

void SetScreenMode(int mode, CallSite where) {
  if (mode != 7 && mode != 12) Fail("Illegal function call", where);
  if (mode == screen.mode) return;
  SetGeometry(mode);
  Blank();
}

void ClearScreen() {
  // A screen that lived only between two waits is still shown once, for one refresh.
  PresentIfChanged();
  Blank();
}

void PlotPoint(float x, float y, int colour) {
  Flatten();
  screen.changed = true;
  // Far off the screen (or not a number): nothing, and no overflow on the way to int.
  if (!(std::fabs(x) < 1e6f && std::fabs(y) < 1e6f)) return;
  // nearbyint rounds halves to even under the default rounding mode.
  Put(static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y)), colour & 15);
}

void DrawLine(int x1, int y1, int x2, int y2, int colour) {
  Flatten();
  screen.changed = true;
  const auto value = static_cast<std::uint8_t>(colour & 15);
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int w = screen.width, h = screen.height;
  if (y1 == y2) {
    if (y1 < 0 || y1 >= h) return;
    int left = std::max(x1, 0), right = std::min(x2, w - 1);
    if (left <= right) std::memset(screen.pixels + y1 * w + left, value, static_cast<std::size_t>(right - left + 1));
    return;
  }
  int dx = x2 - x1;
  int dy = y2 - y1;
  int step = dy < 0 ? -1 : 1;
  int ady = dy * step;
  int longer = std::max(dx, ady);
  int shorter = std::min(dx, ady);
  // The offset floor((4n * shorter + 3 * longer) / (4 * longer)), kept as a quotient and a remainder:
  // each step adds 4 * shorter <= 4 * longer, so the quotient grows by at most one.
  const int denominator = 4 * longer, increment = 4 * shorter;
  int offset = 0, remainder = 3 * longer;
  bool inside = x1 >= 0 && x2 < w && std::min(y1, y2) >= 0 && std::max(y1, y2) < h;
  auto plot = [&](int px, int py) {
    if (inside || (px >= 0 && py >= 0 && px < w && py < h)) screen.pixels[py * w + px] = value;
  };
  if (dx >= ady) {
    for (int n = 0; n <= longer; ++n) {
      plot(x1 + n, y1 + step * offset);
      remainder += increment;
      if (remainder >= denominator) {
        remainder -= denominator;
        ++offset;
      }
    }
  } else {
    for (int n = 0; n <= longer; ++n) {
      plot(x1 + offset, y1 + step * n);
      remainder += increment;
      if (remainder >= denominator) {
        remainder -= denominator;
        ++offset;
      }
    }
  }
}

void DrawBox(int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  DrawLine(x1, y1, x2, y1, colour);
  DrawLine(x1, y2, x2, y2, colour);
  DrawLine(x1, y1, x1, y2, colour);
  DrawLine(x2, y1, x2, y2, colour);
}

void FillBox(int x1, int y1, int x2, int y2, int colour) {
  Flatten();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, screen.width - 1);
  y2 = std::min(y2, screen.height - 1);
  for (int y = y1; y <= y2 && x1 <= x2; ++y)
    std::memset(screen.pixels + y * screen.width + x1, colour & 15, static_cast<std::size_t>(x2 - x1 + 1));
  screen.changed = true;
}

void DrawCircle(int cx, int cy, int radius, int colour, CallSite where) {
  if (radius < 0) Fail("Illegal function call", where);
  Flatten();
  colour &= 15;
  // Mode 7's pixels are taller than wide, so vertical offsets shrink to keep the circle round.
  // Each signed offset is scaled with a true floor, so -v need not mirror v.
  bool squeeze = screen.mode == 7;
  auto vertical = [squeeze](int v) {
    if (!squeeze) return v;
    int scaled = 213 * v + 128;
    return scaled >= 0 ? scaled / 256 : -((255 - scaled) / 256);
  };
  int x = 0, y = radius, d = 1 - radius;
  for (;;) {
    int down = vertical(y), up = vertical(-y), xDown = vertical(x), xUp = vertical(-x);
    Put(cx + x, cy + down, colour);
    Put(cx - x, cy + down, colour);
    Put(cx + x, cy + up, colour);
    Put(cx - x, cy + up, colour);
    Put(cx + y, cy + xDown, colour);
    Put(cx - y, cy + xDown, colour);
    Put(cx + y, cy + xUp, colour);
    Put(cx - y, cy + xUp, colour);
    if (x >= y) break;
    if (d >= 0) {
      d += 2 - 2 * y;
      --y;
    }
    d += 2 * x + 3;
    ++x;
  }
  screen.changed = true;
}

void FloodFill(int x, int y, int colour) {
  Flatten();
  colour &= 15;
  if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return;
  std::uint8_t* p = screen.pixels;
  const int w = screen.width;
  if (p[y * w + x] == colour) return;
  // Scanline fill: each span is filled whole, then the rows above and below are searched for new seeds.
  std::vector<std::pair<int, int>> seeds{{x, y}};
  while (!seeds.empty()) {
    auto [sx, sy] = seeds.back();
    seeds.pop_back();
    std::uint8_t* row = p + sy * w;
    if (row[sx] == colour) continue;
    int left = sx, right = sx;
    while (left > 0 && row[left - 1] != colour) --left;
    while (right < w - 1 && row[right + 1] != colour) ++right;
    std::memset(row + left, colour, static_cast<std::size_t>(right - left + 1));
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= screen.height) continue;
      std::uint8_t* next = p + ny * w;
      for (int nx = left; nx <= right; ++nx) {
        if (next[nx] != colour && (nx == left || next[nx - 1] == colour)) seeds.emplace_back(nx, ny);
      }
    }
  }
  screen.changed = true;
}

void CaptureImage(int x1, int y1, int x2, int y2, ImageStore& store, CallSite where) {
  CheckRectangle(x1, y1, x2, y2, where);
  Flatten();
  int w = x2 - x1 + 1, h = y2 - y1 + 1;
  int rowBytes = (w + 7) / 8;
  if (4 + 4 * rowBytes * h > static_cast<int>(sizeof store.cells)) Fail("Illegal function call", where);
  auto* bytes = reinterpret_cast<std::uint8_t*>(store.cells);
  std::memset(bytes, 0, sizeof store.cells);
  bytes[0] = static_cast<std::uint8_t>(w);
  bytes[1] = static_cast<std::uint8_t>(w >> 8);
  bytes[2] = static_cast<std::uint8_t>(h);
  bytes[3] = static_cast<std::uint8_t>(h >> 8);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* source = screen.pixels + (y1 + y) * screen.width + x1;
    std::uint8_t* planes = bytes + 4 + 4 * rowBytes * y;
    for (int x = 0; x < w; ++x) {
      for (int plane = 0; plane < 4; ++plane) {
        if (source[x] & (1 << plane)) planes[plane * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
  }
}

namespace {

// The colours of the last image placed, eight pixels to a word, beside the bytes they were spread
// from: the title places one image twice a tick for as long as it runs, and spreading its planes anew
// each time was most of the runner's work through a long wait there.
struct SpreadImage {
  std::uint8_t source[sizeof(ImageStore::cells)] = {};
  std::size_t used = 0;  // bytes of `source` that hold the image: its size and its planes
  std::uint64_t colours[sizeof(ImageStore::cells) / 4] = {};  // rowBytes words a row, 0 past the right edge
};

SpreadImage spread;

const std::uint64_t* Spread(const std::uint8_t* bytes, int w, int h) {
  int rowBytes = (w + 7) / 8;
  std::size_t used = 4 + 4 * static_cast<std::size_t>(rowBytes) * h;
  if (used == spread.used && std::memcmp(spread.source, bytes, used) == 0) return spread.colours;
  std::memcpy(spread.source, bytes, used);
  spread.used = used;
  for (int row = 0; row < h; ++row) {
    const std::uint8_t* planes = bytes + 4 + 4 * rowBytes * row;
    for (int byte = 0; byte < rowBytes; ++byte) {
      // Each plane's bits spread to one bit of eight colour bytes.
      std::uint64_t colours = kPlaneBits.pixels[planes[byte]] | kPlaneBits.pixels[planes[rowBytes + byte]] << 1 |
                              kPlaneBits.pixels[planes[2 * rowBytes + byte]] << 2 |
                              kPlaneBits.pixels[planes[3 * rowBytes + byte]] << 3;
      int count = std::min(8, w - 8 * byte);
      if (count < 8) colours &= (std::uint64_t{1} << (8 * count)) - 1;
      spread.colours[row * rowBytes + byte] = colours;
    }
  }
  return spread.colours;
}

// Eight pixels XORed with a word's colours, in place.
inline void XorWord(std::uint8_t* at, std::uint64_t colours) {
  std::uint64_t pixels;
  std::memcpy(&pixels, at, 8);
  pixels ^= colours;
  std::memcpy(at, &pixels, 8);
}

}  // namespace

void PutImageXor(float x, float y, const ImageStore& image, CallSite where) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.cells);
  int w = bytes[0] | bytes[1] << 8, h = bytes[2] | bytes[3] << 8;
  if (!(std::fabs(x) < 1e6f && std::fabs(y) < 1e6f)) Fail("Illegal function call", where);
  int left = static_cast<int>(std::nearbyint(x)), top = static_cast<int>(std::nearbyint(y));
  if (w == 0 || h == 0 || left < 0 || top < 0 || left + w > screen.width || top + h > screen.height)
    Fail("Illegal function call", where);
  Flatten();
  const int rowBytes = (w + 7) / 8;
  const std::uint64_t* colours = Spread(bytes, w, h);
  const std::size_t width = static_cast<std::size_t>(screen.width);
  std::uint8_t* target = screen.pixels + static_cast<std::size_t>(top) * width + left;
  // The last word of a row is whole where it stays inside the screen's row: its pixels past the
  // image's edge are 0 and change nothing.
  const int wholeWords = left + 8 * rowBytes <= screen.width ? rowBytes : w / 8;
  for (int row = 0; row < h; ++row, target += width, colours += rowBytes) {
    for (int word = 0; word < wholeWords; ++word) XorWord(target + 8 * word, colours[word]);
    if (wholeWords == rowBytes) continue;
    std::uint8_t last[8];
    std::memcpy(last, &colours[wholeWords], 8);
    for (int i = 0; i < w - 8 * wholeWords; ++i) target[8 * wholeWords + i] ^= last[i];
  }
  screen.changed = true;
}

void LocateText(int row, int column, CallSite where) {
  if (row < 1 || row > screen.textRows || column < 1 || column > screen.textColumns)
    Fail("Illegal function call", where);
  screen.cursorRow = row;
  screen.cursorColumn = column;
}

void PrintText(std::string_view text) { WriteText(text); }

void PrintLine(std::string_view text) {
  WriteText(text);
  LineEnd();
}

void PrintNumberLine(std::int16_t n) { PrintLine(FormatNumber(n)); }

std::string FormatNumber(std::int16_t n) {
  int value = n;
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(value < 0 ? -value : value);
  text += ' ';
  return text;
}

void DrawStarField(int count, int xRange, int yRange) {
  if (xRange < 0 || yRange < 0 || xRange >= (1 << 20) || yRange >= (1 << 20)) {
    for (int i = 0; i < count; ++i) {
      int x = PickRandom(xRange) + 1;
      int y = PickRandom(yRange) + 1;
      int colour = PickRandom(15) + 1;
      PlotPoint(static_cast<float>(x), static_cast<float>(y), colour);
    }
    return;
  }
  // The three draws of a point come straight from the state before it (one, two and three steps
  // ahead), and floor(state / 2^24 * range) is exactly (state * range) >> 24 for these ranges.
  constexpr std::uint32_t a1 = kRandomMultiplier, c1 = kRandomIncrement;
  constexpr std::uint32_t a2 = a1 * a1, c2 = a1 * c1 + c1;
  constexpr std::uint32_t a3 = a2 * a1, c3 = a1 * c2 + c1;
  Flatten();
  const int w = screen.width, h = screen.height;
  const auto xr = static_cast<std::uint64_t>(xRange), yr = static_cast<std::uint64_t>(yRange);
  // The state runs on unmasked: arithmetic mod 2^32 agrees with mod 2^24 in the low 24 bits.
  std::uint32_t state = RandomState();
  for (int i = 0; i < count; ++i) {
    std::uint32_t s1 = (a1 * state + c1) & kRandomMask;
    std::uint32_t s2 = (a2 * state + c2) & kRandomMask;
    state = a3 * state + c3;
    std::uint32_t s3 = state & kRandomMask;
    int x = static_cast<int>((s1 * xr) >> 24) + 1;
    int y = static_cast<int>((s2 * yr) >> 24) + 1;
    auto colour = static_cast<std::uint8_t>(((std::uint64_t{s3} * 15) >> 24) + 1);
    if (x < w && y < h) screen.pixels[y * w + x] = colour;
  }
  SetRandomState(state);
  screen.changed = true;
}

void PresentIfChanged() {
  if (!screen.changed) return;
  Flatten();
  screen.changed = false;
  PlatformPresent(screen.pixels, screen.width, screen.height);
}

TextCursor LineInputCursor() {
  int row = screen.cursorRow;
  int column = screen.cursorColumn;
  // Just past the last column the next character goes to the start of the next row.
  if (column > screen.textColumns) {
    column = row < WindowRows() ? 1 : screen.textColumns;
    row = std::min(row + 1, WindowRows());
  }
  TextCursor cursor;
  cursor.shown = true;
  cursor.x = (column - 1) * 8;
  // As a PC's text cursor: scan lines 13 and 14 of a 16-line cell, 6 and 7 of an 8-line one.
  cursor.y = (row - 1) * screen.cellHeight + (screen.cellHeight == 16 ? 13 : 6);
  cursor.width = 8;
  cursor.height = 2;
  cursor.colour = 15;
  return cursor;
}

int ScreenMode() { return screen.mode; }
int ScreenWidth() { return screen.width; }
int ScreenHeight() { return screen.height; }
int CursorRow() { return screen.cursorRow; }
int CursorColumn() { return screen.cursorColumn; }

std::uint8_t PixelAt(int x, int y) {
  Flatten();
  return screen.pixels[y * screen.width + x];
}

const std::uint8_t* ScreenPixels() {
  Flatten();
  return screen.pixels;
}

void SetTextWriteHook(TextWriteHook hook) { screen.hook = hook; }

int ScreenClears() { return screen.clears; }

void SetScreenNoteHook(ScreenNoteHook hook) { screen.noteHook = hook; }

// The field's cells start at pixel 60 and are 30 apart.
void NoteFigure(float x, float y) {
  if (screen.noteHook) screen.noteHook(ScreenNote::Figure, static_cast<int>(y) / 30 - 1, static_cast<int>(x) / 30 - 1);
}

void NoteEnding() {
  if (screen.noteHook) screen.noteHook(ScreenNote::Ending, 0, 0);
}

void ResetScreen() {
  SetGeometry(0);
  Blank();
  screen.changed = false;
}
