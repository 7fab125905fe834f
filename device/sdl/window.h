// What the game's entry tells the window back end, and asks it, without seeing SDL.
#pragma once

#include <string>

// PrintScreen saves screenshot-NNNN.png into this folder.
void SetScreenshotFolder(std::string folder);

// False when the window could not be opened (no display): the run ended before the title.
bool WindowWasOpened();
