// The turn loop: one game from the first board to the saved score.
#include "game/game.h"

void PlayGame() {}
