// Screen services: the two graphics modes, pixels, lines, boxes, circles, fills, images and text cells.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "device/failure.h"

// Colour numbers 0 to 15 as red, green, blue.
extern const std::uint8_t kPalette[16][3];

// Room for one captured image: 901 four-byte cells. An image of w x h pixels takes
// 4 + 4 * ceil(w / 8) * h bytes: a header of width and height, then four bit planes per row.
struct ImageStore {
  std::uint32_t cells[901] = {};
};

// Mode 7: 320 x 200, text 40 x 25 of 8 x 8. Mode 12: 640 x 480, text 80 x 30 of 8 x 16.
// The run starts in mode 0, the text console of 640 x 400 with 80 x 25 cells of 8 x 16.
void SetScreenMode(int mode, CallSite where = CallSite::Here());
void ClearScreen();

void PlotPoint(float x, float y, int colour);
void DrawLine(int x1, int y1, int x2, int y2, int colour);
void DrawBox(int x1, int y1, int x2, int y2, int colour);
void FillBox(int x1, int y1, int x2, int y2, int colour);
void DrawCircle(int x, int y, int radius, int colour, CallSite where = CallSite::Here());
void FloodFill(int x, int y, int colour);

void CaptureImage(int x1, int y1, int x2, int y2, ImageStore& store, CallSite where = CallSite::Here());
void PutImageXor(float x, float y, const ImageStore& image, CallSite where = CallSite::Here());

void LocateText(int row, int column, CallSite where = CallSite::Here());
void PrintText(std::string_view text);
void PrintLine(std::string_view text);
void PrintNumberLine(std::int16_t n);

// A sign character (space or "-"), the digits, one space: 100 is " 100 ".
std::string FormatNumber(std::int16_t n);

// `count` random points: x in 1 .. xRange, y in 1 .. yRange, colour 1 .. 15, drawn x, y, colour.
void DrawStarField(int count, int xRange, int yRange);

// Hands the screen to the platform if anything changed since it was last shown.
void PresentIfChanged();

// The cursor a DOS line input shows at the text cursor: an underline in the cell where the next
// character goes, two pixel rows deep, in the text's colour.
struct TextCursor;
TextCursor LineInputCursor();

// What the screen holds, for the runner and the tests.
int ScreenMode();
int ScreenWidth();
int ScreenHeight();
int CursorRow();
int CursorColumn();
std::uint8_t PixelAt(int x, int y);
const std::uint8_t* ScreenPixels();  // width x height colour numbers, row by row

// Every text write, with the cursor where it began; null for none.
using TextWriteHook = void (*)(int row, int column, std::string_view text);
void SetTextWriteHook(TextWriteHook hook);

// How many times the screen was blanked (a clear or a mode switch): a reader of the texts tells a
// text written again over the same text from one written on a new screen.
int ScreenClears();

// Notes for a reader of the screen (the page's speech), which change nothing drawn: where the figure
// stands once a turn has drawn it (`row` and `column` of the field, from 1), and that what is written
// from here on ends the run. Null for no reader.
enum class ScreenNote { Figure, Ending };
using ScreenNoteHook = void (*)(ScreenNote note, int row, int column);
void SetScreenNoteHook(ScreenNoteHook hook);
void NoteFigure(float x, float y);
void NoteEnding();

// Back to the start-up console, blank.
void ResetScreen();
