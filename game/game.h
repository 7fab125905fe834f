// The game: its images, the board dealt for each life and the turn loop.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Menu key 1: one whole game, ending with the score saved; returns to the menu.
void PlayGame();

// The 31 x 31 stick figure with its top-left corner at (0,0), shared by the title and the game.
void DrawWalkerPicture();
