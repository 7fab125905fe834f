// Bytes a user gave, as a message shows them.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/shown.h"

namespace {

// One byte as it shows: printable ASCII as it is, any other as \xHH.
std::string Piece(unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  return {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
}

}  // namespace

std::string Shown(std::string_view bytes) {
  if (bytes.size() <= kLongestShown) {
    std::string whole;
    for (unsigned char c : bytes) whole += Piece(c);
    if (whole.size() <= kLongestShown) return whole;
  }
  // Too long: the start and the end stay (a path's folder and its file's name), the middle becomes "...".
  const std::size_t half = kLongestShown / 2;
  std::string head, tail;
  std::size_t front = 0, back = bytes.size();
  while (front < back && head.size() + Piece(bytes[front]).size() <= half) head += Piece(bytes[front++]);
  while (back > front && tail.size() + Piece(bytes[back - 1]).size() <= half) tail.insert(0, Piece(bytes[--back]));
  return head + "..." + tail;
}
