// Text files of the score list: buffered writes, item reads, and host errors turned into the report's messages.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/failure.h"
#include "device/file_system.h"

enum class TextFileMode { Input, Output, Append };

// One open text file. Closed (without writing what is still buffered) when it goes out of scope,
// so a failure or a break that unwinds past it leaves no open file behind.
struct TextFile {
  HostFile handle = kNoHostFile;
  TextFileMode mode = TextFileMode::Input;
  std::string path;  // Append: opened again at each write-out, so the text goes where the name points then
  // Writing: up to 512 bytes wait here for the next write-out.
  std::uint8_t out[512] = {};
  std::size_t outCount = 0;
  std::int64_t writePosition = 0;
  bool midLine = false;     // the last write-out ended inside a line of this file's own text
  bool cutPending = false;  // Output: the old content goes at the first write-out or the close
  bool written = false;     // some bytes reached the file
  // Reading: a window of the file, refilled as the reader moves on; `inExhausted` once nothing is left.
  std::vector<std::uint8_t> in;
  std::size_t inPosition = 0;
  std::size_t inCount = 0;
  std::int64_t readPosition = 0;
  std::int64_t inLeft = 0;  // bytes the file held when opened and not yet read: the reader stops there
  bool inExhausted = false;

  TextFile() = default;
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&&) = delete;
  TextFile(const TextFile&) = delete;
  ~TextFile();
};

// Opens `path` in `mode`; every refusal ends the run with its message (the failure table in text_file.cpp).
// Only a regular file is opened: a FIFO, a device or a socket in its place is refused without waiting on it.
TextFile OpenTextFile(const std::string& path, TextFileMode mode, CallSite where = CallSite::Here());

// How long a write-out waits for another program's lock on the file, the window answering meanwhile;
// a lock still held then is a sharing conflict.
inline constexpr double kLockWaitSeconds = 3;

// Writes out what is buffered, makes it durable and closes.
void CloseTextFile(TextFile& file, CallSite where = CallSite::Here());

void FileWriteText(TextFile& file, std::string_view text, CallSite where = CallSite::Here());

// The number format, then CR LF.
void FileWriteNumberLine(TextFile& file, std::int16_t n, CallSite where = CallSite::Here());

// The longest item a string holds; a longer one ends the run with "Out of string space".
inline constexpr std::size_t kLongestItem = 32767;

// The next item: skipped spaces, a quoted or unquoted item, its separator consumed.
std::string FileReadItem(TextFile& file, CallSite where = CallSite::Here());

// True when no byte is left before the end of the file or a 0x1A.
bool FileAtEnd(TextFile& file, CallSite where = CallSite::Here());
