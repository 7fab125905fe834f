// Saving a finished game's score: the name prompt and one record appended to the score file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/screen.h"
#include "scores/prompt.h"
#include "scores/scores.h"
#include "scores/text_file.h"

void SaveScore(std::int16_t& score) {
  ClearScreen();
  // Opened before the prompt: a file that cannot be appended to ends the run before a name is asked.
  TextFile file = OpenTextFile(ScoreFilePath(), TextFileMode::Append);
  std::string name = PromptItem("What is your name?");
  FileWriteText(file, name);
  FileWriteNumberLine(file, score);
  CloseTextFile(file);
}
