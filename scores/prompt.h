// The name prompt: a one-line entry that gives back a single item.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>

// Writes `prompt` at the cursor, reads one edited line and returns its item; a bad entry is refused
// with "Redo from start" and asked again. Ctrl+C or Ctrl+Break end the run through the break ending.
std::string PromptItem(std::string_view prompt);

// The item a typed line gives; false when more follows it than the line's end.
bool TakeLineItem(std::string_view line, std::string& item);
