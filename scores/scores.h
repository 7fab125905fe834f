// The score list: the score file, the list and clear screens, and saving a finished game's score.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>

// Once at start-up: the score file exists afterwards, an existing one unchanged.
void EnsureScoreFile();

// Menu key 2: the list over a star field, until a key is pressed (the key stays queued).
void ShowScores();

// Menu key 3: empties the score file.
void ClearScores();

// The end of every game: asks for the player's name and appends the record.
void SaveScore(std::int16_t& score);

// The folder that holds scores.dat: set by the runner; for the game, $VANTORISK_DATA_DIR when not empty,
// else the host's data home and vantorisk in it ($XDG_DATA_HOME/vantorisk or ~/.local/share/vantorisk;
// %APPDATA%\vantorisk on Windows), made when missing.
void SetDataFolder(std::string folder);
void UseDefaultDataFolder();
// The folder UseDefaultDataFolder would use, made or not.
std::string DefaultDataFolder();
std::string DataFolder();

// scores.dat in DataFolder().
std::string ScoreFilePath();
