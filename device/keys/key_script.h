// The key-script language: key presses as tokens and back, and scripts of timed presses.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device/script.h"

// The token of one press: a key name, the character itself, or Code:N / Code:N,M for a code that has
// neither. ParseKeyToken reads every token it writes back to the same press.
std::string KeyToken(const KeyPress& press);

// One key token (names in any case); false for a token that names no press.
bool ParseKeyToken(std::string_view token, KeyPress& press);

// The longest time one wait:S or gap:S may give, in seconds: the virtual clock runs the program
// through every moment of it, so a longer one would keep the runner busy for hours.
inline constexpr double kLongestWait = 3600;

// The longest time a whole script's wait: tokens may add up to. A wait at the title is gone through
// moment by moment, the walker drawn all along: two virtual days there are under a second of work, and
// a longer script is refused at the token that passes it rather than keeping the runner busy for hours.
// A gap is no such cost: the key after it ends whatever wait it falls in.
inline constexpr double kLongestScriptSeconds = 2 * 86400;

// The limits of an at:STEP+SECONDS token, which the recorder keeps to as well, so that whatever it
// writes reads back. A day at the title is under five million steps and a day of held keys about as
// many: ten million is two days of either, which the runner goes through in under a second.
// A press that came more than a day after its step began is written as a day later: only the pace of
// a played-back session uses the seconds.
inline constexpr std::int32_t kLongestStep = 10'000'000;
inline constexpr double kLongestPressSeconds = 86400;

// Reads the runner's tokens (keys, key names, Close, wait:S, gap:S, at:STEP+SECONDS before a key);
// each argument may hold several, and lines of it that begin with "# " are comments.
// False, with `error` naming the token (bytes other than printable ASCII as \xHH, a backslash
// as \\), for one it does not know, a time beyond kLongestWait or a step beyond the limits above.
// An argument whose entry in `files` is not empty is a file's text, named so in the messages ("the keys
// file 'a.keys'"): a refusal in it names the file, the line and the column, even in a one-line file.
bool ParseKeyScript(const std::vector<std::string>& arguments, KeyScript& script, std::string& error,
                    const std::vector<std::string>& files = {});

// The position of a recorded press: "at:STEP+SECONDS", to the millisecond.
std::string StepToken(std::uint64_t step, double seconds);
