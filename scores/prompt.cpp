// The name prompt and its line editor.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "scores/prompt.h"

#include "device/failure.h"
#include "device/input.h"
#include "device/screen.h"

namespace {

constexpr std::size_t kMaxEntry = 255;

// Blanks the cell left of the cursor and moves there, back across a row's wrap when needed.
void EraseBack() {
  int row = CursorRow(), column = CursorColumn() - 1;
  if (column < 1) {
    --row;
    column = ScreenMode() == 7 ? 40 : 80;
  }
  if (row < 1) return;
  LocateText(row, column);
  PrintText(" ");
  LocateText(row, column);
}

// One line as typed, shown while it is typed; Enter ends it.
std::string ReadLine() {
  std::string line;
  for (;;) {
    KeyCode key = WaitLineKey();
    if (key.length != 1) continue;  // arrows and other extended keys do nothing here
    std::uint8_t c = key.bytes[0];
    if (c == 13) return line;
    if (c == 3) throw RunBreak{};
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        EraseBack();
      }
    } else if (c == 27) {
      // Escape clears the entry.
      while (!line.empty()) {
        line.pop_back();
        EraseBack();
      }
    } else if (c == 26) {
      // Ctrl+Z would carry the end-of-text mark into the score file.
      Beep();
    } else if (c >= 32) {
      if (line.size() >= kMaxEntry) {
        Beep();
      } else {
        line.push_back(static_cast<char>(c));
        PrintText(std::string_view(&line.back(), 1));
      }
    }
  }
}

}  // namespace

bool TakeLineItem(std::string_view line, std::string& item) {
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string_view::npos) {
    item.clear();
    return true;
  }
  if (line[at] == '"') {
    std::size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos) {
      item = line.substr(at + 1);
      return true;
    }
    item = line.substr(at + 1, close - at - 1);
    return line.find_first_not_of(' ', close + 1) == std::string_view::npos;
  }
  std::size_t comma = line.find(',', at);
  std::string_view text = line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
  std::size_t last = text.find_last_not_of(' ');
  item = text.substr(0, last + 1);
  return comma == std::string_view::npos;
}

std::string PromptItem(std::string_view prompt) {
  for (;;) {
    PrintText(prompt);
    std::string line = ReadLine();
    PrintLine("");
    std::string item;
    if (TakeLineItem(line, item)) return item;
    PrintLine("");
    PrintLine("Redo from start");
  }
}
