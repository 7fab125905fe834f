// The window back end's picture: the window, drawing frames into it (PlatformPresent), fitting it to the desktop.
#pragma once

// Opens the video driver and the window, fitted to the desktop, and draws it black. Null when it
// is up; otherwise what could not be had ("no display", "window"), with SDL's error saying why.
const char* OpenWindow();

// Closes the window and everything drawn for it.
void CloseWindow();

bool WindowOpen();

// The whole window again, at once (it was uncovered or resized).
void Redraw();

// Places the first window once the window manager's frame is known (called at each drain of events).
void FitToDesktopWhenKnown();

bool Fullscreen();
void ToggleFullscreen();

// The pointer stays out of the picture in fullscreen and while the player types; moving the mouse
// over a window brings it back.
void ShowPointer(bool shown);

// The last frame as screenshot-NNNN.png, the first free number, in the screenshot folder.
void SaveScreenshot();
