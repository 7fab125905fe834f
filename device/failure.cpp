// Raising failures and naming their call sites.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/failure.h"

#include <cstdint>
#include <string>
#include <string_view>

void Fail(const char* message, CallSite where) { throw RunFailure{message, where}; }

std::string FormatAddress(const CallSite& where) {
  // Segment from the source file's name, offset from the line: the same call site always
  // gives the same address, whatever folder the build ran in.
  std::string_view file = where.file;
  if (auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  unsigned segment = (hash ^ (hash >> 16)) & 0xFFFF, offset = static_cast<unsigned>(where.line) & 0xFFFF;
  std::string text = "0000:0000";
  for (int i = 0; i < 4; ++i) {
    text[3 - i] = "0123456789ABCDEF"[(segment >> (4 * i)) & 0xF];
    text[8 - i] = "0123456789ABCDEF"[(offset >> (4 * i)) & 0xF];
  }
  return text;
}
