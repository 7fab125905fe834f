// Windows' console events and standard streams for the entry points: Ctrl+C, Ctrl+Break and a closed console end
// the run as SIGTERM does; output in binary, and the console a windowed game was started from.
// SPDX-License-Identifier: GPL-2.0-or-later
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>

#include "shell/signals.h"

namespace {

// Called on a thread of its own. The window back end takes SIGTERM as the window being closed, so the run ends
// at its next look at the window; a closed console ends the process once this returns, so it waits for that.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  raise(SIGTERM);
  if (event == CTRL_CLOSE_EVENT) Sleep(5000);
  return TRUE;
}

bool HasStream(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void Binary(std::FILE* stream) {
  // Without a stream behind it, the C library gives no descriptor (and _setmode would refuse it).
  if (_fileno(stream) >= 0) _setmode(_fileno(stream), _O_BINARY);
}

}  // namespace

// Windows has no file-size signal.
void IgnoreFileSizeSignal() {}

// A write to a pipe whose reader went away fails with an error on Windows; there is no signal to ignore.
void IgnoreBrokenPipe() {}

void HangUpAsTerminate() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void PrepareStandardOutput(bool windowed) {
  if (windowed && (!HasStream(STD_OUTPUT_HANDLE) || !HasStream(STD_ERROR_HANDLE)) &&
      AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!HasStream(STD_OUTPUT_HANDLE) || _fileno(stdout) < 0) std::freopen("CONOUT$", "w", stdout);
    if (!HasStream(STD_ERROR_HANDLE) || _fileno(stderr) < 0) std::freopen("CONOUT$", "w", stderr);
  }
  Binary(stdout);
  Binary(stderr);
}
