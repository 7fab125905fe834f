// Text files on the host's files: the 512-byte write buffer, the append rule, the item reader and the failure table.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "scores/text_file.h"

#include <algorithm>

#include "device/failure.h"
#include "device/file_system.h"
#include "device/input.h"
#include "device/screen.h"

namespace {

// Where a host error was met.
enum class FileStep { Open, Create, Read, Write };

constexpr unsigned kOpen = 1u << static_cast<int>(FileStep::Open);
constexpr unsigned kCreate = 1u << static_cast<int>(FileStep::Create);
constexpr unsigned kRead = 1u << static_cast<int>(FileStep::Read);
constexpr unsigned kWrite = 1u << static_cast<int>(FileStep::Write);
constexpr unsigned kAnyStep = kOpen | kCreate | kRead | kWrite;

// One condition of the failure table: the host errors that mean it (none: any error), the steps where it can
// arise, and its message for each mode (null: the condition does not arise in that mode).
struct FailureRow {
  const char* condition;
  HostError errors[2];
  unsigned steps;
  const char* append;
  const char* input;
  const char* output;
};

constexpr const char* kAccess = "Path/File access error";
constexpr HostError kAny = HostError::None;

// Searched from the top; the first row that names the error at this step and gives this mode a message wins.
// clang-format off
constexpr FailureRow kFailureTable[] = {
    {"the file does not exist", {HostError::NotFound}, kOpen, nullptr, "File not found", nullptr},
    {"the folder in the path does not exist", {HostError::NotFound, HostError::NoFolder}, kOpen | kCreate,
     "Path not found", "Path not found", "Path not found"},
    {"access refused", {HostError::Refused}, kOpen, kAccess, kAccess, kAccess},
    {"another program shares or locks the file", {HostError::Busy}, kAnyStep,
     "Permission denied", "Permission denied", "Permission denied"},
    {"no free entry to create the file", {HostError::NoSpace}, kCreate, "Too many files", nullptr,
     "Too many files"},
    {"creating refused", {HostError::Refused}, kCreate, kAccess, nullptr, kAccess},
    {"the medium is write-protected", {HostError::ReadOnly}, kOpen | kCreate | kWrite, "Permission denied", nullptr,
     "Permission denied"},
    {"the drive is not ready", {HostError::NotReady}, kAnyStep, "Disk not ready", "Disk not ready", "Disk not ready"},
    {"a medium the drive cannot read", {HostError::BadMedium}, kAnyStep, "Disk-media error", "Disk-media error",
     "Disk-media error"},
    {"a unit that does not exist", {HostError::NoUnit}, kAnyStep, "Device unavailable", "Device unavailable",
     "Device unavailable"},
    {"any other device failure", {HostError::DeviceFault}, kAnyStep, "Device I/O error", "Device I/O error",
     "Device I/O error"},
    // Output never writes a byte in this program; should it, a full medium is still a full disk.
    {"fewer bytes written than given", {HostError::NoSpace}, kWrite, "Disk full", nullptr, "Disk full"},
    // Too many open files, no memory, and whatever else refuses an open or a create.
    {"any other failure to open", {kAny}, kOpen | kCreate, kAccess, "File not found", "Too many files"},
    {"a refused read or write", {kAny}, kRead | kWrite, kAccess, kAccess, kAccess},
};
// clang-format on

const char* Column(const FailureRow& row, TextFileMode mode) {
  switch (mode) {
    case TextFileMode::Append: return row.append;
    case TextFileMode::Input: return row.input;
    case TextFileMode::Output: return row.output;
  }
  return nullptr;
}

// The report's message for a host error met in `mode` at `step`.
const char* FileFailureMessage(HostError error, FileStep step, TextFileMode mode) {
  unsigned bit = 1u << static_cast<int>(step);
  for (const FailureRow& row : kFailureTable) {
    if (!(row.steps & bit) || !Column(row, mode)) continue;
    if (row.errors[0] == kAny) return Column(row, mode);
    for (HostError e : row.errors)
      if (e != kAny && e == error) return Column(row, mode);
  }
  return kAccess;
}

[[noreturn]] void FailWith(HostError error, FileStep step, const TextFile& file, const CallSite& where) {
  Fail(FileFailureMessage(error, step, file.mode), where);
}

// Fails the run with `error` met at `step`, unless there is none.
void Check(HostError error, FileStep step, const TextFile& file, const CallSite& where) {
  if (error != HostError::None) FailWith(error, step, file, where);
}

// Departure: a FIFO in the file's place blocked the open for ever, and a device (a link to /dev/zero) fed
// the reader without end. Only a regular file is taken (the host refuses anything else as it does a folder).
HostFile OpenPath(const std::string& path, const TextFile& file, const CallSite& where) {
  HostAccess access = file.mode == TextFileMode::Input    ? HostAccess::Read
                      : file.mode == TextFileMode::Output ? HostAccess::Write
                                                          : HostAccess::ReadWrite;
  HostFile handle = kNoHostFile;
  HostStep step = HostStep::Open;
  HostError error = HostOpenFile(path, access, file.mode != TextFileMode::Input, handle, step);
  Check(error, step == HostStep::Create ? FileStep::Create : FileStep::Open, file, where);
  return handle;
}

std::int64_t FileLength(const TextFile& file, FileStep step, const CallSite& where) {
  std::int64_t length = 0;
  Check(HostFileLength(file.handle, length), step, file, where);
  return length;
}

struct AppendPosition {
  std::int64_t position = 0;
  int before = -1;  // the byte just before it; -1 at the start of the file
};

// Where appended text begins: the first 0x1A among the last 128 bytes, else the end.
AppendPosition FindAppendPosition(const TextFile& file, const CallSite& where) {
  std::int64_t length = FileLength(file, FileStep::Read, where);
  if (length == 0) return {};
  // One byte more than the 128 searched: the byte before a mark at the very front of them.
  std::int64_t searched = std::max<std::int64_t>(0, length - 128);
  std::int64_t start = std::max<std::int64_t>(0, searched - 1);
  std::uint8_t tail[129];
  std::size_t got = 0;
  Check(HostReadAt(file.handle, tail, static_cast<std::size_t>(length - start), start, got), FileStep::Read, file,
        where);
  for (std::size_t i = static_cast<std::size_t>(searched - start); i < got; ++i)
    if (tail[i] == 0x1A) return {start + static_cast<std::int64_t>(i), i > 0 ? tail[i - 1] : -1};
  return {start + static_cast<std::int64_t>(got), got > 0 ? tail[got - 1] : -1};
}

// Holds the file's lock among copies of the game for one write-out.
struct WriteLock {
  HostFile handle = kNoHostFile;
  ~WriteLock() {
    if (handle != kNoHostFile) HostUnlockFile(handle);
  }
};

// Departure: a lock held by another program froze the window until it let go, if ever. The wait is
// bounded and the window keeps answering (a close or SIGTERM still ends the run); then it is the
// table's sharing conflict.
void LockForWriting(WriteLock& lock, const TextFile& file, const CallSite& where) {
  double giveUp = HostSeconds() + kLockWaitSeconds;
  for (;;) {
    HostError error = HostTryLockFile(file.handle);
    if (error == HostError::None) break;
    if (error != HostError::Busy || HostSeconds() >= giveUp) FailWith(error, FileStep::Write, file, where);
    ServeEvents();
    HostPause(0.01);
  }
  lock.handle = file.handle;
}

// Departure: a file deleted, replaced or moved away while the name was typed took the record into an
// unlinked file, and the save looked like a success. The write-out opens and locks what the path
// names now (created when missing), and writes there once the lock is held on that very file.
void LockNamedFile(WriteLock& lock, TextFile& file, const CallSite& where) {
  for (int attempt = 0;; ++attempt) {
    HostFile handle = OpenPath(file.path, file, where);
    HostCloseFile(file.handle);
    file.handle = handle;
    LockForWriting(lock, file, where);
    if (HostNamesFile(file.path, file.handle)) return;
    // Replaced while the lock was awaited: a program that keeps replacing it is a sharing conflict.
    HostUnlockFile(file.handle);
    lock.handle = kNoHostFile;
    if (attempt == 100) FailWith(HostError::Busy, FileStep::Write, file, where);
  }
}

// Sends the buffer to the file; with `durable`, also waits until the disk has it.
void WriteOut(TextFile& file, bool durable, const CallSite& where) {
  if (file.outCount == 0 && !file.cutPending && !(durable && file.written)) return;
  // Departure: two copies of the game saving at once would each write over the same 0x1A or end,
  // losing one record. The write-out locks the file and finds the append position under the lock.
  WriteLock lock;
  if (file.mode == TextFileMode::Append && file.outCount > 0)
    LockNamedFile(lock, file, where);
  else
    LockForWriting(lock, file, where);
  // The line end, if one goes first, and the buffer: one write.
  std::uint8_t bytes[2 + sizeof file.out];
  std::size_t count = 0;
  if (file.mode == TextFileMode::Append) {
    AppendPosition append = FindAppendPosition(file, where);
    file.writePosition = append.position;
    // Departure: text after a last line without its line end (another tool's, or a save cut off by a
    // kill) would be glued onto it. New text starts on a line of its own.
    if (file.outCount > 0 && !file.midLine && append.before >= 0 && append.before != '\n') {
      if (append.before != '\r') bytes[count++] = '\r';
      bytes[count++] = '\n';
    }
  }
  std::copy(file.out, file.out + file.outCount, bytes + count);
  count += file.outCount;
  if (file.cutPending) {
    Check(HostCutFile(file.handle, 0), FileStep::Write, file, where);
    file.cutPending = false;
    file.writePosition = 0;
    file.written = true;
  }
  std::int64_t lengthBefore = FileLength(file, FileStep::Write, where);
  // Departure: a write-out that fails part way would leave a cut-short last record. The bytes it covers
  // are kept, and on failure put back and the file cut to its earlier length before the run ends.
  std::uint8_t kept[sizeof bytes];
  std::size_t keptCount = 0;
  std::int64_t overlap = std::min<std::int64_t>(static_cast<std::int64_t>(count), lengthBefore - file.writePosition);
  if (overlap > 0)
    Check(HostReadAt(file.handle, kept, static_cast<std::size_t>(overlap), file.writePosition, keptCount),
          FileStep::Read, file, where);
  // The position before this write-out: the flush below fails only after writePosition has moved on.
  std::int64_t start = file.writePosition;
  auto restore = [&](HostError error) {
    if (keptCount > 0) HostWriteAt(file.handle, kept, keptCount, start);
    if (HostCutFile(file.handle, lengthBefore) == HostError::None) HostFlushFile(file.handle);
    FailWith(error, FileStep::Write, file, where);
  };
  if (count > 0) {
    HostError error = HostWriteAt(file.handle, bytes, count, file.writePosition);
    if (error != HostError::None) restore(error);
    file.writePosition += static_cast<std::int64_t>(count);
    file.midLine = bytes[count - 1] != '\n';
    file.outCount = 0;
    file.written = true;
  }
  // Departure: a saved record must survive a power cut, so the close waits until the disk holds it.
  if (durable && file.written)
    if (HostError error = HostFlushFile(file.handle); error != HostError::None) restore(error);
}

// The next byte before the end of the file or a 0x1A, not consumed; -1 at the end.
// Departure: the reader stops at the length the file had when opened, so no read loop runs without bound.
int PeekText(TextFile& file, const CallSite& where) {
  if (file.inPosition == file.inCount) {
    if (file.inExhausted || file.inLeft <= 0) return -1;
    std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(file.inLeft, static_cast<std::int64_t>(file.in.size())));
    std::size_t got = 0;
    Check(HostReadAt(file.handle, file.in.data(), want, file.readPosition, got), FileStep::Read, file, where);
    file.inPosition = 0;
    file.inCount = got;
    file.readPosition += static_cast<std::int64_t>(got);
    file.inLeft -= static_cast<std::int64_t>(got);
    if (got == 0) {
      file.inExhausted = true;
      return -1;
    }
  }
  std::uint8_t c = file.in[file.inPosition];
  return c == 0x1A ? -1 : c;
}

void Skip(TextFile& file) { ++file.inPosition; }

}  // namespace

TextFile::TextFile(TextFile&& other) noexcept
    : handle(other.handle),
      mode(other.mode),
      path(std::move(other.path)),
      outCount(other.outCount),
      writePosition(other.writePosition),
      midLine(other.midLine),
      cutPending(other.cutPending),
      written(other.written),
      in(std::move(other.in)),
      inPosition(other.inPosition),
      inCount(other.inCount),
      readPosition(other.readPosition),
      inLeft(other.inLeft),
      inExhausted(other.inExhausted) {
  std::copy(other.out, other.out + other.outCount, out);
  other.handle = kNoHostFile;
}

TextFile::~TextFile() {
  if (handle != kNoHostFile) HostCloseFile(handle);
}

TextFile OpenTextFile(const std::string& path, TextFileMode mode, CallSite where) {
  TextFile file;
  file.mode = mode;
  file.path = path;
  file.handle = OpenPath(path, file, where);
  if (mode == TextFileMode::Input) {
    file.in.resize(65536);
    file.inLeft = FileLength(file, FileStep::Open, where);
  }
  if (mode == TextFileMode::Output) file.cutPending = true;
  if (mode == TextFileMode::Append) file.writePosition = FindAppendPosition(file, where).position;
  return file;
}

void CloseTextFile(TextFile& file, CallSite where) {
  if (file.handle == kNoHostFile) return;
  if (file.mode != TextFileMode::Input) WriteOut(file, true, where);
  HostFile handle = file.handle;
  file.handle = kNoHostFile;
  HostError error = HostCloseFile(handle);
  if (file.mode != TextFileMode::Input) Check(error, FileStep::Write, file, where);
}

void FileWriteText(TextFile& file, std::string_view text, CallSite where) {
  for (char c : text) {
    file.out[file.outCount++] = static_cast<std::uint8_t>(c);
    if (file.outCount == sizeof file.out) WriteOut(file, false, where);
  }
}

void FileWriteNumberLine(TextFile& file, std::int16_t n, CallSite where) {
  FileWriteText(file, FormatNumber(n), where);
  FileWriteText(file, "\r\n", where);
}

namespace {

// Departure: an item was limited only by memory, and a huge one ended the run with an abort. A string
// holds kLongestItem bytes at most, counted as the item is kept (after trimming); one more is the
// report's "Out of string space".
void Collect(std::string& item, int c, const CallSite& where) {
  if (item.size() == kLongestItem) Fail("Out of string space", where);
  item.push_back(static_cast<char>(c));
}

}  // namespace

std::string FileReadItem(TextFile& file, CallSite where) {
  int c;
  while ((c = PeekText(file, where)) == ' ') Skip(file);
  if (c < 0) Fail("Input past end of file", where);
  std::string item;
  if (c == '"') {
    Skip(file);
    while ((c = PeekText(file, where)) >= 0 && c != '"') {
      Skip(file);
      if (c != 0) Collect(item, c, where);
    }
    if (c < 0) return item;
    Skip(file);
    while ((c = PeekText(file, where)) == ' ') Skip(file);
    if (c == ',') {
      Skip(file);
    } else if (c == '\r') {
      Skip(file);
      if (PeekText(file, where) == '\n') Skip(file);
    }
    return item;
  }
  bool afterLineFeed = false;
  // The blanks the trimming removes never reach the item, so they do not count towards its longest
  // length: leading ones are not kept, and spaces are held back until a byte after them shows they
  // are inside the item.
  std::size_t heldSpaces = 0;
  while ((c = PeekText(file, where)) >= 0) {
    Skip(file);
    if (c == ',') break;
    if (c == '\r' && !afterLineFeed) {
      if (PeekText(file, where) == '\n') Skip(file);
      break;
    }
    if (c == '\n') {
      afterLineFeed = true;
      continue;
    }
    if (c == 0) continue;
    // A CR straight after dropped LFs is dropped with them.
    bool dropped = c == '\r';
    afterLineFeed = false;
    if (dropped) continue;
    if (item.empty() && (c == ' ' || c == '\t')) continue;
    if (c == ' ') {
      ++heldSpaces;
      continue;
    }
    for (; heldSpaces > 0; --heldSpaces) Collect(item, ' ', where);
    Collect(item, c, where);
  }
  return item;
}

bool FileAtEnd(TextFile& file, CallSite where) { return PeekText(file, where) < 0; }
