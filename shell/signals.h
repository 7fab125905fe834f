// The signals a file-size limit, a closed pipe and a closing terminal send, and the standard streams, as the
// entry points meet them.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// SIGXFSZ is ignored: a write past the file-size limit then fails with EFBIG, and the score file's
// rollback and the "Disk full" report run instead of the process dying part way through a record.
void IgnoreFileSizeSignal();

// SIGPIPE is ignored: a recording or an output whose reader went away fails with EPIPE, as a full disk
// does, instead of ending the game with the score being saved.
void IgnoreBrokenPipe();

// SIGHUP (the terminal the game was started from closes) ends the run as SIGTERM does: the window
// back end turns that into closing the window. A SIGHUP ignored at start (nohup) stays ignored.
// On Windows, Ctrl+C, Ctrl+Break and closing the console the game was started from do the same.
void HangUpAsTerminate();

// Called first: standard output carries bytes as written (no CR put before each LF on Windows, so transcripts
// match byte for byte). A windowed program (`windowed`) that Windows started without standard streams writes
// to the console it was started from, if any, and quietly nowhere otherwise.
void PrepareStandardOutput(bool windowed);
