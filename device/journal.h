// A session's journal: every press written down with its input step as it comes, and a recording
// played back at its pace in place of the keyboard. The input services call it; it is written in the
// key-script language, so it is implemented beside that language (device/host/journal.cpp).
#pragma once

#include <string>

#include "device/script.h"

// Writes every press from now on to `path` (replaced), one a line, flushed at once. False, with
// `error` saying why, when the file cannot be written.
bool StartRecording(const std::string& path, std::string& error);
void StopRecording();

// From now on the presses come from `script` at their recorded pace and the keyboard is not
// listened to; once they are used up the program waits on until the window is closed.
void StartPlayback(KeyScript script);
void StopPlayback();
bool Playing();

// For the input services, at the program's input position: a press as the program received it, the
// platform's end of the run at a pump, and one pump while playing back, which gives the recording's
// presses through `post`.
void RecordPress(const KeyPress& press, const InputPosition& position);
void RecordClose(const InputPosition& position);
void PlaybackPump(double until, const InputPosition& position, void (*post)(const KeyPress&));
