// The first window's size: the largest whole multiple of 640 x 480 whose frame fits the desktop.
#pragma once

// `usableWidth` x `usableHeight`: the desktop less its panels; `frameWidth` and `frameHeight`: what
// the window manager's frame adds around the picture (0 before it is known). At least 1.
int FirstWindowScale(int usableWidth, int usableHeight, int frameWidth, int frameHeight);
