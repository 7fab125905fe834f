// The seam to the host's files: open, positioned reads and writes, cut, flush, lock, folders; chosen at link time.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// What a host call's failure means, in the host's words translated once (each host keeps its own table).
enum class HostError {
  None,
  NotFound,     // the file does not exist
  NoFolder,     // a folder of the path does not exist, or the path is not a usable name
  Refused,      // access refused, or a folder, device, FIFO or socket where a file was asked for
  Busy,         // another program shares or locks the file
  NoSpace,      // the medium or its folder has no room left, or the file met its size limit
  ReadOnly,     // the medium is write-protected
  NotReady,     // the drive holds no medium
  BadMedium,    // a medium the drive cannot read
  NoUnit,       // a unit that does not exist
  DeviceFault,  // any other device failure
  Other,
};

// Where in an open a failure was met: opening what is there, or creating what was missing.
enum class HostStep { Open, Create };

enum class HostAccess { Read, Write, ReadWrite };

// An open host file; kNoHostFile when none.
using HostFile = std::intptr_t;
inline constexpr HostFile kNoHostFile = -1;

// Opens the regular file `path` (UTF-8) names now; without `create`, a missing file is NotFound, with it, the
// file is created where it is missing (where a link points). Never waits on what is in the file's place: a
// folder, device, FIFO or socket is Refused. On failure `step` says whether the open or the create failed.
HostError HostOpenFile(const std::string& path, HostAccess access, bool create, HostFile& file, HostStep& step);

// Creates `path` anew for writing, a temporary file of the program's own: never opens what is already
// there, a link included, so nothing planted at the name is written through.
HostError HostCreateNewFile(const std::string& path, HostFile& file);

// Closes; the error of a close that reported one (a write the host had kept back).
HostError HostCloseFile(HostFile file);

HostError HostFileLength(HostFile file, std::int64_t& length);

// Up to `size` bytes at `position`; `got` is 0 at the end.
HostError HostReadAt(HostFile file, std::uint8_t* bytes, std::size_t size, std::int64_t position, std::size_t& got);

// All of `size` bytes at `position`; a write that stops short is NoSpace.
HostError HostWriteAt(HostFile file, const std::uint8_t* bytes, std::size_t size, std::int64_t position);

// Cuts the file to `length` bytes.
HostError HostCutFile(HostFile file, std::int64_t length);

// Waits until the medium holds what was written; a medium that cannot flush (nothing to do) is no failure.
HostError HostFlushFile(HostFile file);

// Takes the file's write lock among copies of the game without waiting: Busy when another holds it. The lock
// keeps no reader out.
HostError HostTryLockFile(HostFile file);
void HostUnlockFile(HostFile file);

// True when `path` still names the very file that `file` holds open.
bool HostNamesFile(const std::string& path, HostFile file);

// What `path` names, links followed: nothing (or nothing that can be looked at), a regular file, a folder or
// something else (a FIFO, a device).
enum class HostKind { Missing, Regular, Folder, Other };
HostKind HostPathKind(const std::string& path);

// True when the folder that would hold `path` exists.
bool HostFolderOfPathExists(const std::string& path);

// Makes `folder` and its missing parents; one that cannot be made shows up when a file in it is opened.
void HostMakeFolders(const std::string& folder);

// An environment variable in UTF-8; empty when unset.
std::string HostEnvironment(const char* name);

// The host's own place for a program's data, without the program's folder name (XDG data home or ~/.local/share
// on POSIX, the roaming application data folder on Windows); empty when there is none.
std::string HostDataHome();

// The host's own place for a program's settings, without the program's folder name (XDG config home or
// ~/.config on POSIX, the roaming application data folder on Windows); empty when there is none.
std::string HostConfigHome();

// Joins a folder and a name with the host's separator.
std::string HostJoinPath(const std::string& folder, const std::string& name);

// Opens a file for the C library's streams (recordings, keys files, pictures) by its UTF-8 name, in binary;
// null with errno set when it cannot.
std::FILE* HostOpenStream(const std::string& path, const char* mode);

// Opens `path`, something other than a regular file (a FIFO, a terminal, a device), once, for writing as an
// unbuffered stream: a FIFO without a reader yet calls `waiting` first, then waits for one, so that a reader
// already there never sees the file closed before it was written. Null, with errno set, when it cannot.
std::FILE* HostOpenOutput(const std::string& path, void (*waiting)(const std::string& path));

// The program's arguments after its name, in UTF-8.
std::vector<std::string> HostArguments(int argc, char** argv);

// A UTF-8 name as a path of the standard library (whose narrow strings are the ANSI code page on Windows), and
// a path back as UTF-8.
inline std::filesystem::path Utf8Path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
inline std::string Utf8Name(const std::filesystem::path& path) {
  std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// Seconds on a monotonic clock, and a short pause of the calling thread.
double HostSeconds();
void HostPause(double seconds);
