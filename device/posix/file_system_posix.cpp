// The host's files on POSIX: descriptors, pread and pwrite, flock, fsync, and errno read through one table.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "device/file_store.h"
#include "device/file_system.h"

namespace {

struct ErrorRow {
  int error;
  HostError meaning;
};

// clang-format off
constexpr ErrorRow kErrors[] = {
    {ENOENT, HostError::NotFound},
    {ENOTDIR, HostError::NoFolder}, {ENAMETOOLONG, HostError::NoFolder}, {ELOOP, HostError::NoFolder},
    {EACCES, HostError::Refused}, {EPERM, HostError::Refused}, {EISDIR, HostError::Refused},
    {ETXTBSY, HostError::Busy}, {EBUSY, HostError::Busy}, {EAGAIN, HostError::Busy},
    {EWOULDBLOCK, HostError::Busy}, {ENOLCK, HostError::Busy},
    {ENOSPC, HostError::NoSpace}, {EDQUOT, HostError::NoSpace}, {EMLINK, HostError::NoSpace},
    {EFBIG, HostError::NoSpace},
    {EROFS, HostError::ReadOnly},
    {ENOMEDIUM, HostError::NotReady},
    {EMEDIUMTYPE, HostError::BadMedium}, {EUCLEAN, HostError::BadMedium},
    {ENXIO, HostError::NoUnit}, {ENODEV, HostError::NoUnit},
    {EIO, HostError::DeviceFault}, {EREMOTEIO, HostError::DeviceFault},
};
// clang-format on

HostError Meaning(int error) {
  for (const ErrorRow& row : kErrors)
    if (row.error == error) return row.meaning;
  return HostError::Other;
}

HostError LastError() { return Meaning(errno); }

bool NamesFifoOrSocket(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

int Descriptor(HostFile file) { return static_cast<int>(file); }

// The folder that holds `path`, as the open sees it.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A link that another user could have planted: in a folder others may write into, owned by neither
// the folder's owner nor this user. Followed, it would take the game's writes wherever they chose.
bool PlantedLink(const std::string& path) {
  struct stat link, folder;
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
  if (stat(FolderOf(path).c_str(), &folder) != 0 || !(folder.st_mode & S_IWOTH)) return false;
  return link.st_uid != folder.st_uid && link.st_uid != geteuid();
}

}  // namespace

// O_NONBLOCK lets a FIFO's open return at once, to be refused.
HostError HostOpenFile(const std::string& path, HostAccess access, bool create, HostFile& file, HostStep& step) {
  StoreRefreshPath(path.c_str());
  int flags = (access == HostAccess::Read    ? O_RDONLY
               : access == HostAccess::Write ? O_WRONLY
                                             : O_RDWR) |
              O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  step = HostStep::Open;
  // Departure: a link another user planted in a shared data folder was followed, and the save wrote
  // wherever it pointed. As the kernel's protected-links rule would, such a link is refused.
  if (PlantedLink(path)) return HostError::Refused;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    fd = open(path.c_str(), flags);
    if (fd >= 0) break;
    int error = errno;
    // A write-only open of a FIFO without a reader, or any open of a socket.
    if (error == ENXIO && NamesFifoOrSocket(path)) return HostError::Refused;
    if (error != ENOENT || attempt > 0) return Meaning(error);
    if (!HostFolderOfPathExists(path)) return HostError::NoFolder;
    if (!create) return HostError::NotFound;
    // Created apart from the open, so that a refusal to create is told from a refusal to open.
    fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0) {
        step = HostStep::Create;
        return LastError();
      }
      break;
    }
    // Departure: a link to a missing file gave "Path not found" although its folder exists. The file is
    // created where the link points, as a missing file is; a missing folder there is the path not found.
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      fd = open(path.c_str(), flags | O_CREAT, 0666);
      if (fd < 0) {
        step = HostStep::Create;
        return LastError();
      }
    }
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    HostError error = LastError();
    close(fd);
    return error;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return HostError::Refused;
  }
  file = fd;
  return HostError::None;
}

HostError HostCreateNewFile(const std::string& path, HostFile& file) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return LastError();
  file = fd;
  return HostError::None;
}

HostError HostCloseFile(HostFile file) {
  if (close(Descriptor(file)) != 0 && errno != EINTR) return LastError();
  return HostError::None;
}

HostError HostFileLength(HostFile file, std::int64_t& length) {
  struct stat info;
  if (fstat(Descriptor(file), &info) != 0) return LastError();
  length = info.st_size;
  return HostError::None;
}

HostError HostReadAt(HostFile file, std::uint8_t* bytes, std::size_t size, std::int64_t position, std::size_t& got) {
  ssize_t done;
  while ((done = pread(Descriptor(file), bytes, size, static_cast<off_t>(position))) < 0 && errno == EINTR) {
  }
  if (done < 0) return LastError();
  got = static_cast<std::size_t>(done);
  return HostError::None;
}

HostError HostWriteAt(HostFile file, const std::uint8_t* bytes, std::size_t size, std::int64_t position) {
  while (size > 0) {
    ssize_t done = pwrite(Descriptor(file), bytes, size, static_cast<off_t>(position));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return LastError();
    if (done == 0) return HostError::NoSpace;
    bytes += done;
    size -= static_cast<std::size_t>(done);
    position += done;
  }
  return HostError::None;
}

HostError HostCutFile(HostFile file, std::int64_t length) {
  return ftruncate(Descriptor(file), static_cast<off_t>(length)) == 0 ? HostError::None : LastError();
}

HostError HostFlushFile(HostFile file) {
  if (fsync(Descriptor(file)) == 0 || errno == EINVAL || errno == EROFS) return HostError::None;
  return LastError();
}

HostError HostTryLockFile(HostFile file) {
  // A store shared beyond the disk (the page's tabs) has a lock of its own.
  if (std::optional<HostError> held = StoreTryLock(Descriptor(file))) return *held;
  for (;;) {
    if (flock(Descriptor(file), LOCK_EX | LOCK_NB) == 0) return HostError::None;
    if (errno != EINTR) return LastError();
  }
}

void HostUnlockFile(HostFile file) {
  StoreUnlock();
  flock(Descriptor(file), LOCK_UN);
}

bool HostNamesFile(const std::string& path, HostFile file) {
  struct stat held, named;
  return fstat(Descriptor(file), &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

HostKind HostPathKind(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return HostKind::Missing;
  return S_ISREG(info.st_mode) ? HostKind::Regular : S_ISDIR(info.st_mode) ? HostKind::Folder : HostKind::Other;
}

bool HostFolderOfPathExists(const std::string& path) {
  struct stat info;
  return stat(FolderOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void HostMakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0777);
    if (slash == std::string::npos) break;
  }
}

std::string HostEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

namespace {

// The XDG folder named by `variable`, else `fallback` under the home folder; empty without either.
std::string XdgHome(const char* variable, const char* fallback) {
  // Empty counts as unset: "" + "/vantorisk" would be a folder at the root.
  std::string xdg = HostEnvironment(variable);
  // Departure: a relative XDG folder was taken from the current folder; the XDG rules say to ignore it.
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = HostEnvironment("HOME");
  // Without HOME, the home folder the user database gives, as a shell's ~ would.
  if (home.empty())
    if (const passwd* user = getpwuid(getuid())) home = user->pw_dir ? user->pw_dir : "";
  return home.empty() ? "" : home + fallback;
}

}  // namespace

std::string HostDataHome() { return XdgHome("XDG_DATA_HOME", "/.local/share"); }

std::string HostConfigHome() { return XdgHome("XDG_CONFIG_HOME", "/.config"); }

std::string HostJoinPath(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::FILE* HostOpenStream(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* HostOpenOutput(const std::string& path, void (*waiting)(const std::string& path)) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && errno == ENXIO && NamesFifoOrSocket(path)) {
    // No reader yet: nothing was opened, so nothing was closed under anyone.
    waiting(path);
    while ((fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
    }
  }
  if (fd < 0) return nullptr;
  // The lines are written in whole writes that wait for room, as any blocking stream's.
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  std::FILE* stream = fdopen(fd, "w");
  if (!stream) {
    int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

std::vector<std::string> HostArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

double HostSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

void HostPause(double seconds) {
  timespec pause{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  nanosleep(&pause, nullptr);
}
