// How a message shows bytes a user gave it (a flag, a path, a token): safe to print, and short.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>

// The longest a shown value grows before its middle is cut to "...".
inline constexpr std::size_t kLongestShown = 80;

// Printable ASCII as it is, a backslash included (a Windows path shows as typed), every other byte as
// \xHH (two upper-case hex digits), so that a NUL, a line end, an escape sequence or broken UTF-8 neither
// cuts the message short nor acts on the terminal; a value longer than kLongestShown characters keeps
// its first and last kLongestShown / 2 with "..." between, so a long path still names its file.
std::string Shown(std::string_view bytes);
