// Bytes a user gave, as a message shows them.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/shown.h"

std::string Shown(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (unsigned char c : bytes) {
    if (shown.size() >= kLongestShown) return shown + "...";
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      shown += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return shown;
}
