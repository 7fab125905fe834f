// What the game's entry tells the window back end, without seeing SDL.
#pragma once

#include <string>

// PrintScreen saves screenshot-NNNN.png into this folder.
void SetScreenshotFolder(std::string folder);
