// The window back end's picture: the window, drawing frames into it (PlatformPresent), fitting it to the desktop.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Opens the video driver and the window, fitted to the desktop, and draws it black. Null when it
// is up; otherwise what could not be had ("no display", "window"), with SDL's error saying why.
const char* OpenWindow();

// Closes the window and everything drawn for it.
void CloseWindow();

bool WindowOpen();

// Notes the window's size and place while it is a window (it was moved or resized, or it closes).
void NoteWindowPlace();

// The title says what drives the game now: the keyboard, a recording played back, and whether the
// session is recorded (called at each drain of events; the window is retitled only on a change).
void ShowWindowTitle();

// The whole window again, at once (it was uncovered or resized).
void Redraw();

// Places the first window once the window manager's frame is known, fitted to the desktop or back at its kept
// place (called at each drain of events).
void FitToDesktopWhenKnown();

bool Fullscreen();
void ToggleFullscreen();

// The pointer stays out of the picture in fullscreen and while the player types; moving the mouse
// over a window brings it back.
void ShowPointer(bool shown);

// The line input's cursor (PlatformTextCursor): lit again for a while at each key press; the moment its
// blinking next changes (infinity without a cursor); and the picture with it as it is due now,
// drawn only where that changed (called while the events are awaited).
void KeepCursorLit();
double NextCursorBlink();
void ShowCursorAsDue();

// Sleeps up to `seconds` until the window may have an event, without reading any: 1 when one may have
// come, 0 when the time ran out, -1 where the window cannot be waited on so (then SDL waits).
int AwaitWindowEvent(double seconds);

// The last frame as screenshot-NNNN.png, the first free number, in the screenshot folder.
void SaveScreenshot();
