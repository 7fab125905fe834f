// Raising failures and naming their call sites.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/failure.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

void Fail(const char* message, CallSite where) { throw RunFailure{message, where}; }

std::string FormatAddress(const CallSite& where) {
  // Segment from the source file's name, offset from the line: the same call site always
  // gives the same address, whatever folder the build ran in.
  std::string_view file = where.file;
  if (auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>((hash ^ (hash >> 16)) & 0xFFFF),
                static_cast<unsigned>(where.line & 0xFFFF));
  return text;
}
