// Text files on POSIX descriptors: the 512-byte write buffer, the append rule, the item reader and the failure table.
#include "scores/text_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <ctime>

#include "device/failure.h"
#include "device/input.h"
#include "device/screen.h"

namespace {

// Where a host error code was met.
enum class FileStep { Open, Create, Read, Write };

constexpr unsigned kOpen = 1u << static_cast<int>(FileStep::Open);
constexpr unsigned kCreate = 1u << static_cast<int>(FileStep::Create);
constexpr unsigned kRead = 1u << static_cast<int>(FileStep::Read);
constexpr unsigned kWrite = 1u << static_cast<int>(FileStep::Write);
constexpr unsigned kAnyStep = kOpen | kCreate | kRead | kWrite;

// One condition of the failure table: the host error codes that mean it (none: any error), the steps
// where it can arise, and its message for each mode (null: the condition does not arise in that mode).
struct FailureRow {
  const char* condition;
  int errors[6];
  unsigned steps;
  const char* append;
  const char* input;
  const char* output;
};

constexpr const char* kAccess = "Path/File access error";

// Searched from the top; the first row that names the error at this step and gives this mode a message wins.
// clang-format off
constexpr FailureRow kFailureTable[] = {
    {"the file does not exist", {ENOENT}, kOpen, nullptr, "File not found", nullptr},
    {"the folder in the path does not exist", {ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP}, kOpen | kCreate,
     "Path not found", "Path not found", "Path not found"},
    {"access refused", {EACCES, EPERM, EISDIR}, kOpen, kAccess, kAccess, kAccess},
    {"another program shares or locks the file", {ETXTBSY, EBUSY, EAGAIN, EWOULDBLOCK, ENOLCK}, kAnyStep,
     "Permission denied", "Permission denied", "Permission denied"},
    {"no free entry to create the file", {ENOSPC, EDQUOT, EMLINK}, kCreate, "Too many files", nullptr,
     "Too many files"},
    {"creating refused", {EACCES, EPERM, EISDIR}, kCreate, kAccess, nullptr, kAccess},
    {"the medium is write-protected", {EROFS}, kOpen | kCreate | kWrite, "Permission denied", nullptr,
     "Permission denied"},
    {"the drive is not ready", {ENOMEDIUM}, kAnyStep, "Disk not ready", "Disk not ready", "Disk not ready"},
    {"a medium the drive cannot read", {EMEDIUMTYPE, EUCLEAN}, kAnyStep, "Disk-media error", "Disk-media error",
     "Disk-media error"},
    {"a unit that does not exist", {ENXIO, ENODEV}, kAnyStep, "Device unavailable", "Device unavailable",
     "Device unavailable"},
    {"any other device failure", {EIO, EREMOTEIO}, kAnyStep, "Device I/O error", "Device I/O error",
     "Device I/O error"},
    // Output never writes a byte in this program; should it, a full medium is still a full disk.
    {"fewer bytes written than given", {ENOSPC, EDQUOT, EFBIG}, kWrite, "Disk full", nullptr, "Disk full"},
    // Too many open files (EMFILE, ENFILE), no memory, and whatever else refuses an open or a create.
    {"any other failure to open", {}, kOpen | kCreate, kAccess, "File not found", "Too many files"},
    {"a refused read or write", {}, kRead | kWrite, kAccess, kAccess, kAccess},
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

// The report's message for a host error code met in `mode` at `step`.
const char* FileFailureMessage(int error, FileStep step, TextFileMode mode) {
  unsigned bit = 1u << static_cast<int>(step);
  for (const FailureRow& row : kFailureTable) {
    if (!(row.steps & bit) || !Column(row, mode)) continue;
    if (row.errors[0] == 0) return Column(row, mode);
    for (int e : row.errors)
      if (e != 0 && e == error) return Column(row, mode);
  }
  return kAccess;
}

[[noreturn]] void FailWith(int error, FileStep step, const TextFile& file, const CallSite& where) {
  Fail(FileFailureMessage(error, step, file.mode), where);
}

bool FolderExists(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".")
                       : slash == 0               ? std::string("/")
                                                  : path.substr(0, slash);
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Mended: a FIFO in the file's place blocked the open for ever, and a device (a link to /dev/zero) fed
// the reader without end. Only a regular file is taken; anything else is refused as a folder is.
[[noreturn]] void RefuseNotAFile(const TextFile& file, const CallSite& where) {
  FailWith(EISDIR, FileStep::Open, file, where);
}

bool NamesFifoOrSocket(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// Opens the regular file that `path` names now, creating it for Append and Output when it is missing.
// Never waits: O_NONBLOCK lets a FIFO's open return at once, to be refused.
int OpenPath(const std::string& path, const TextFile& file, const CallSite& where) {
  TextFileMode mode = file.mode;
  int flags = (mode == TextFileMode::Input    ? O_RDONLY
               : mode == TextFileMode::Output ? O_WRONLY
                                              : O_RDWR) |
              O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    fd = open(path.c_str(), flags);
    if (fd >= 0) break;
    int error = errno;
    // A write-only open of a FIFO without a reader, or any open of a socket.
    if (error == ENXIO && NamesFifoOrSocket(path)) RefuseNotAFile(file, where);
    if (error != ENOENT || attempt > 0) FailWith(error, FileStep::Open, file, where);
    if (!FolderExists(path)) FailWith(ENOTDIR, FileStep::Open, file, where);
    if (mode == TextFileMode::Input) FailWith(ENOENT, FileStep::Open, file, where);
    // Created apart from the open, so that a refusal to create is told from a refusal to open.
    fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0) FailWith(errno, FileStep::Create, file, where);
      break;
    }
    // Mended: a link to a missing file gave "Path not found" although its folder exists. The file is
    // created where the link points, as a missing file is; a missing folder there is the path not found.
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      fd = open(path.c_str(), flags | O_CREAT, 0666);
      if (fd < 0) FailWith(errno, FileStep::Create, file, where);
    }
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int error = errno;
    close(fd);
    FailWith(error, FileStep::Open, file, where);
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    RefuseNotAFile(file, where);
  }
  return fd;
}

off_t FileLength(const TextFile& file, FileStep step, const CallSite& where) {
  struct stat info;
  if (fstat(file.fd, &info) != 0) FailWith(errno, step, file, where);
  return info.st_size;
}

struct AppendPosition {
  off_t position = 0;
  int before = -1;  // the byte just before it; -1 at the start of the file
};

// Where appended text begins: the first 0x1A among the last 128 bytes, else the end.
AppendPosition FindAppendPosition(const TextFile& file, const CallSite& where) {
  off_t length = FileLength(file, FileStep::Read, where);
  if (length == 0) return {};
  // One byte more than the 128 searched: the byte before a mark at the very front of them.
  off_t searched = std::max<off_t>(0, length - 128);
  off_t start = std::max<off_t>(0, searched - 1);
  std::uint8_t tail[129];
  ssize_t got;
  while ((got = pread(file.fd, tail, static_cast<std::size_t>(length - start), start)) < 0 && errno == EINTR) {
  }
  if (got < 0) FailWith(errno, FileStep::Read, file, where);
  for (ssize_t i = searched - start; i < got; ++i)
    if (tail[i] == 0x1A) return {start + i, i > 0 ? tail[i - 1] : -1};
  return {start + got, got > 0 ? tail[got - 1] : -1};
}

// All of `size` bytes at `position`; false with errno set (ENOSPC for a write that stopped short).
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size, off_t position) {
  while (size > 0) {
    ssize_t done = pwrite(fd, bytes, size, position);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    if (done == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += done, size -= static_cast<std::size_t>(done), position += done;
  }
  return true;
}

// Holds the file's advisory lock for one write-out.
struct WriteLock {
  int fd = -1;
  ~WriteLock() {
    if (fd >= 0) flock(fd, LOCK_UN);
  }
};

double SecondsNow() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Mended: a lock held by another program froze the window until it let go, if ever. The wait is
// bounded and the window keeps answering (a close or SIGTERM still ends the run); then it is the
// table's sharing conflict.
void LockForWriting(WriteLock& lock, const TextFile& file, const CallSite& where) {
  double giveUp = SecondsNow() + kLockWaitSeconds;
  for (;;) {
    if (flock(file.fd, LOCK_EX | LOCK_NB) == 0) break;
    int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || SecondsNow() >= giveUp) FailWith(error, FileStep::Write, file, where);
    ServeEvents();
    timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  lock.fd = file.fd;
}

// Mended: a file deleted, replaced or moved away while the name was typed took the record into an
// unlinked file, and the save looked like a success. The write-out opens and locks what the path
// names now (created when missing), and writes there once the lock is held on that very file.
void LockNamedFile(WriteLock& lock, TextFile& file, const CallSite& where) {
  for (int attempt = 0;; ++attempt) {
    int fd = OpenPath(file.path, file, where);
    close(file.fd);
    file.fd = fd;
    LockForWriting(lock, file, where);
    struct stat held, named;
    if (fstat(file.fd, &held) == 0 && stat(file.path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return;
    // Replaced while the lock was awaited: a program that keeps replacing it is a sharing conflict.
    flock(file.fd, LOCK_UN);
    lock.fd = -1;
    if (attempt == 100) FailWith(EWOULDBLOCK, FileStep::Write, file, where);
  }
}

// Sends the buffer to the file; with `durable`, also waits until the disk has it.
void WriteOut(TextFile& file, bool durable, const CallSite& where) {
  if (file.outCount == 0 && !file.cutPending && !(durable && file.written)) return;
  // Mended: two copies of the game saving at once would each write over the same 0x1A or end,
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
    // Mended: text after a last line without its line end (another tool's, or a save cut off by a
    // kill) would be glued onto it. New text starts on a line of its own.
    if (file.outCount > 0 && !file.midLine && append.before >= 0 && append.before != '\n') {
      if (append.before != '\r') bytes[count++] = '\r';
      bytes[count++] = '\n';
    }
  }
  std::copy(file.out, file.out + file.outCount, bytes + count);
  count += file.outCount;
  if (file.cutPending) {
    if (ftruncate(file.fd, 0) != 0) FailWith(errno, FileStep::Write, file, where);
    file.cutPending = false;
    file.writePosition = 0;
    file.written = true;
  }
  off_t lengthBefore = FileLength(file, FileStep::Write, where);
  // Mended: a write-out that fails part way would leave a cut-short last record. The bytes it covers
  // are kept, and on failure put back and the file cut to its earlier length before the run ends.
  std::uint8_t kept[sizeof bytes];
  ssize_t keptCount = 0;
  off_t overlap = std::min<off_t>(static_cast<off_t>(count), lengthBefore - file.writePosition);
  if (overlap > 0) {
    while ((keptCount = pread(file.fd, kept, static_cast<std::size_t>(overlap), file.writePosition)) < 0 &&
           errno == EINTR) {
    }
    if (keptCount < 0) FailWith(errno, FileStep::Read, file, where);
  }
  // The position before this write-out: the flush below fails only after writePosition has moved on.
  off_t start = file.writePosition;
  auto restore = [&](int error) {
    if (keptCount > 0) WriteAll(file.fd, kept, static_cast<std::size_t>(keptCount), start);
    if (ftruncate(file.fd, lengthBefore) == 0) fsync(file.fd);
    FailWith(error, FileStep::Write, file, where);
  };
  if (count > 0) {
    if (!WriteAll(file.fd, bytes, count, file.writePosition)) restore(errno);
    file.writePosition += static_cast<off_t>(count);
    file.midLine = bytes[count - 1] != '\n';
    file.outCount = 0;
    file.written = true;
  }
  // Mended: a saved record must survive a power cut, so the close waits until the disk holds it.
  if (durable && file.written && fsync(file.fd) != 0 && errno != EINVAL && errno != EROFS) restore(errno);
}

// The next byte before the end of the file or a 0x1A, not consumed; -1 at the end.
// Mended: the reader stops at the length the file had when opened, so no read loop runs without bound.
int PeekText(TextFile& file, const CallSite& where) {
  if (file.inPosition == file.inCount) {
    if (file.inExhausted || file.inLeft <= 0) return -1;
    std::size_t want = static_cast<std::size_t>(std::min<off_t>(file.inLeft, static_cast<off_t>(file.in.size())));
    ssize_t got;
    while ((got = read(file.fd, file.in.data(), want)) < 0 && errno == EINTR) {
    }
    if (got < 0) FailWith(errno, FileStep::Read, file, where);
    file.inPosition = 0;
    file.inCount = static_cast<std::size_t>(got);
    file.inLeft -= got;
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
    : fd(other.fd),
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
      inLeft(other.inLeft),
      inExhausted(other.inExhausted) {
  std::copy(other.out, other.out + other.outCount, out);
  other.fd = -1;
}

TextFile::~TextFile() {
  if (fd >= 0) close(fd);
}

TextFile OpenTextFile(const std::string& path, TextFileMode mode, CallSite where) {
  TextFile file;
  file.mode = mode;
  file.path = path;
  file.fd = OpenPath(path, file, where);
  if (mode == TextFileMode::Input) {
    file.in.resize(65536);
    file.inLeft = FileLength(file, FileStep::Open, where);
  }
  if (mode == TextFileMode::Output) file.cutPending = true;
  if (mode == TextFileMode::Append) file.writePosition = FindAppendPosition(file, where).position;
  return file;
}

void CloseTextFile(TextFile& file, CallSite where) {
  if (file.fd < 0) return;
  if (file.mode != TextFileMode::Input) WriteOut(file, true, where);
  int fd = file.fd;
  file.fd = -1;
  if (close(fd) != 0 && errno != EINTR && file.mode != TextFileMode::Input)
    FailWith(errno, FileStep::Write, file, where);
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
