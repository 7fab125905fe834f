// The score list screens.
#include "scores/scores.h"

namespace {
std::string dataFolder = ".";
}

void EnsureScoreFile() {}
void ShowScores() {}
void ClearScores() {}
void SaveScore(std::int16_t&) {}
void SetDataFolder(std::string folder) { dataFolder = std::move(folder); }
void UseDefaultDataFolder() { dataFolder = "."; }
std::string DataFolder() { return dataFolder; }
