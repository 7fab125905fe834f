// A session's journal: every press written down with its input step as it comes, and a recording
// played back at its pace in place of the keyboard. The input services call it; it is written in the
// key-script language (device/keys/key_script.h).
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <string>

#include "device/script.h"

// The first line of every recording: a file that begins with it (or with a part of it) is a recording.
inline constexpr const char* kRecordingHeader =
    "# VANTORISK II session: one press a line, at:STEP+SECONDS KEY, the press coming at the program's\n"
    "# input step STEP, SECONDS after that step began. Replay: vantorisk-replay --keys-file FILE\n";

// The longest recording or keys file: the recorder ends a recording before it grows past it and the
// readers refuse a longer file. A day of play with a key held down all along (thirty presses a second,
// 25 bytes a line) is 65 MB.
inline constexpr std::size_t kLongestRecording = std::size_t{64} << 20;

// Writes every press from now on to `path` (replaced), each line in one write, and locks the file for
// the session. False, with `error` saying why, when the file cannot be written, another game is
// recording into it, or it is `keptFile` (the score file) by any name; that file is then as it was.
bool StartRecording(const std::string& path, std::string& error, const std::string& keptFile = "");
void StopRecording();
bool Recording();

// Reads a keys file or a recording for a player: a regular file of at most kLongestRecording bytes.
// A recording whose last line was cut short (the disk ran full, the game was killed) ends at the line
// before, and `note` says so. `what` names the file in the messages ("keys file", "recording").
bool ReadKeysFile(const std::string& path, const char* what, std::string& text, std::string& error, std::string& note);

// From now on the presses come from `script` at their recorded pace and the keyboard is not
// listened to; once they are used up the keyboard takes over from that moment (Playing() turns false).
void StartPlayback(KeyScript script);
void StopPlayback();
bool Playing();
// True once a playback has posted its last press.
bool PlaybackOver();

// For the input services, at the program's input position: a press as the program received it, the
// platform's end of the run at a pump, and one pump while playing back, which gives the recording's
// presses through `post`.
void RecordPress(const KeyPress& press, const InputPosition& position);
void RecordClose(const InputPosition& position);
void PlaybackPump(double until, const InputPosition& position, void (*post)(const KeyPress&));
