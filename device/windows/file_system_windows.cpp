// The host's files on Windows: wide-character paths, handles, LockFileEx, FlushFileBuffers, and Win32 errors read
// through one table.
// SPDX-License-Identifier: GPL-2.0-or-later
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which they build on.
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "device/file_system.h"

namespace {

struct ErrorRow {
  DWORD error;
  HostError meaning;
};

// clang-format off
constexpr ErrorRow kErrors[] = {
    {ERROR_FILE_NOT_FOUND, HostError::NotFound},
    {ERROR_PATH_NOT_FOUND, HostError::NoFolder}, {ERROR_INVALID_NAME, HostError::NoFolder},
    {ERROR_BAD_PATHNAME, HostError::NoFolder}, {ERROR_FILENAME_EXCED_RANGE, HostError::NoFolder},
    {ERROR_DIRECTORY, HostError::NoFolder}, {ERROR_INVALID_DRIVE, HostError::NoFolder},
    {ERROR_ACCESS_DENIED, HostError::Refused}, {ERROR_INVALID_ACCESS, HostError::Refused},
    {ERROR_SHARING_VIOLATION, HostError::Busy}, {ERROR_LOCK_VIOLATION, HostError::Busy},
    {ERROR_BUSY, HostError::Busy}, {ERROR_DRIVE_LOCKED, HostError::Busy},
    {ERROR_DISK_FULL, HostError::NoSpace}, {ERROR_HANDLE_DISK_FULL, HostError::NoSpace},
    {ERROR_CANNOT_MAKE, HostError::NoSpace}, {ERROR_FILE_TOO_LARGE, HostError::NoSpace},
    {ERROR_WRITE_PROTECT, HostError::ReadOnly},
    {ERROR_NOT_READY, HostError::NotReady}, {ERROR_NO_MEDIA_IN_DRIVE, HostError::NotReady},
    {ERROR_CRC, HostError::BadMedium}, {ERROR_SECTOR_NOT_FOUND, HostError::BadMedium},
    {ERROR_SEEK, HostError::BadMedium}, {ERROR_UNRECOGNIZED_MEDIA, HostError::BadMedium},
    {ERROR_DISK_CORRUPT, HostError::BadMedium}, {ERROR_FILE_CORRUPT, HostError::BadMedium},
    {ERROR_BAD_UNIT, HostError::NoUnit}, {ERROR_DEV_NOT_EXIST, HostError::NoUnit},
    {ERROR_BAD_NETPATH, HostError::NoUnit}, {ERROR_BAD_NET_NAME, HostError::NoUnit},
    {ERROR_GEN_FAILURE, HostError::DeviceFault}, {ERROR_IO_DEVICE, HostError::DeviceFault},
    {ERROR_READ_FAULT, HostError::DeviceFault}, {ERROR_WRITE_FAULT, HostError::DeviceFault},
};
// clang-format on

HostError Meaning(DWORD error) {
  for (const ErrorRow& row : kErrors)
    if (row.error == error) return row.meaning;
  return HostError::Other;
}

HostError LastError() { return Meaning(GetLastError()); }

HANDLE Handle(HostFile file) { return reinterpret_cast<HANDLE>(file); }

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(size - 1));
  return narrow;
}

// Other programs may read, write, rename and delete the file while it is open, as on POSIX: copies of the game
// keep out of each other's way through the lock alone.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The lock covers one byte far past any score file's end, so it keeps out only other lockers, never a reader,
// as flock does on POSIX (a lock over the file's own bytes would make every other program's read fail).
constexpr DWORD kLockOffsetHigh = 0x40000000;

OVERLAPPED At(std::int64_t position) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(position) >> 32);
  return at;
}

}  // namespace

HostError HostOpenFile(const std::string& path, HostAccess access, bool create, HostFile& file, HostStep& step) {
  DWORD rights = access == HostAccess::Read    ? GENERIC_READ
                 : access == HostAccess::Write ? GENERIC_WRITE
                                               : GENERIC_READ | GENERIC_WRITE;
  std::wstring name = Wide(path);
  step = HostStep::Open;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
    handle = CreateFileW(name.c_str(), rights, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) break;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND || attempt > 0) return Meaning(error);
    if (!HostFolderOfPathExists(path)) return HostError::NoFolder;
    if (!create) return HostError::NotFound;
    // Created apart from the open, so that a refusal to create is told from a refusal to open.
    handle = CreateFileW(name.c_str(), rights, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      step = HostStep::Create;
      return LastError();
    }
  }
  // A console, a printer port, a pipe or a mailslot in the file's place is refused, as a folder is.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return HostError::Refused;
  }
  file = reinterpret_cast<HostFile>(handle);
  return HostError::None;
}

HostError HostCreateNewFile(const std::string& path, HostFile& file) {
  // CREATE_NEW fails on any name that is there, a link included.
  HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = reinterpret_cast<HostFile>(handle);
  return HostError::None;
}

HostError HostCloseFile(HostFile file) { return CloseHandle(Handle(file)) ? HostError::None : LastError(); }

HostError HostFileLength(HostFile file, std::int64_t& length) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle(file), &size)) return LastError();
  length = size.QuadPart;
  return HostError::None;
}

HostError HostReadAt(HostFile file, std::uint8_t* bytes, std::size_t size, std::int64_t position, std::size_t& got) {
  OVERLAPPED at = At(position);
  DWORD done = 0;
  if (!ReadFile(Handle(file), bytes, static_cast<DWORD>(size), &done, &at)) {
    if (GetLastError() != ERROR_HANDLE_EOF) return LastError();
    done = 0;
  }
  got = done;
  return HostError::None;
}

HostError HostWriteAt(HostFile file, const std::uint8_t* bytes, std::size_t size, std::int64_t position) {
  while (size > 0) {
    OVERLAPPED at = At(position);
    DWORD done = 0;
    if (!WriteFile(Handle(file), bytes, static_cast<DWORD>(size), &done, &at)) return LastError();
    if (done == 0) return HostError::NoSpace;
    bytes += done;
    size -= done;
    position += done;
  }
  return HostError::None;
}

HostError HostCutFile(HostFile file, std::int64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  return SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &end, sizeof end) ? HostError::None : LastError();
}

HostError HostFlushFile(HostFile file) {
  if (FlushFileBuffers(Handle(file))) return HostError::None;
  // A handle that cannot be flushed has nothing waiting.
  DWORD error = GetLastError();
  return error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_HANDLE ? HostError::None : Meaning(error);
}

HostError HostTryLockFile(HostFile file) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(Handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return HostError::None;
  DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? HostError::Busy : Meaning(error);
}

void HostUnlockFile(HostFile file) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(Handle(file), 0, 1, 0, &at);
}

bool HostNamesFile(const std::string& path, HostFile file) {
  HANDLE named = CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION held, now;
  bool same = GetFileInformationByHandle(Handle(file), &held) && GetFileInformationByHandle(named, &now) &&
              held.dwVolumeSerialNumber == now.dwVolumeSerialNumber && held.nFileIndexHigh == now.nFileIndexHigh &&
              held.nFileIndexLow == now.nFileIndexLow;
  CloseHandle(named);
  return same;
}

HostKind HostPathKind(const std::string& path) {
  std::error_code ignored;
  std::filesystem::file_status status = std::filesystem::status(Utf8Path(path), ignored);
  if (!std::filesystem::exists(status)) return HostKind::Missing;
  if (std::filesystem::is_regular_file(status)) return HostKind::Regular;
  return std::filesystem::is_directory(status) ? HostKind::Folder : HostKind::Other;
}

bool HostFolderOfPathExists(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void HostMakeFolders(const std::string& folder) {
  // From the first separator past a drive or a share's name, each folder along the way.
  for (std::size_t slash = folder.find_first_of("/\\", 1);; slash = folder.find_first_of("/\\", slash + 1)) {
    CreateDirectoryW(Wide(folder.substr(0, slash)).c_str(), nullptr);
    if (slash == std::string::npos) break;
  }
}

std::string HostEnvironment(const char* name) {
  std::wstring wide = Wide(name);
  DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  value.resize(got);
  return Narrow(value.c_str());
}

std::string HostDataHome() {
  PWSTR folder = nullptr;
  std::string home;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder) == S_OK) home = Narrow(folder);
  CoTaskMemFree(folder);
  return home.empty() ? HostEnvironment("APPDATA") : home;
}

// Settings roam with the player, as the scores do.
std::string HostConfigHome() { return HostDataHome(); }

std::string HostJoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

std::FILE* HostOpenStream(const std::string& path, const char* mode) {
  std::wstring wideMode = Wide(mode);
  if (wideMode.find(L'b') == std::wstring::npos) wideMode += L'b';
  return _wfopen(Wide(path).c_str(), wideMode.c_str());
}

// A named pipe's server end waits in its own open; nothing is there to say first.
std::FILE* HostOpenOutput(const std::string& path, void (*)(const std::string&)) {
  std::FILE* stream = HostOpenStream(path, "w");
  if (stream) std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

// The wide command line, since the narrow argv holds only what the ANSI code page can spell.
std::vector<std::string> HostArguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide && i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

double HostSeconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void HostPause(double seconds) { Sleep(static_cast<DWORD>(seconds * 1000)); }
