// The page's store as the host files' store: the lock across tabs and the re-read of what another tab wrote.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/file_store.h"

#include "device/web/store.h"

// The page's tabs share one stored file: what another tab wrote is read, never an old copy.
void StoreRefreshPath(const char* path) { WebStoreRefreshPath(path); }

// Once the lock across tabs is held, the file is what the store holds now, so the write that follows finds its
// end again as on a disk. A store that cannot be read is a failed read, and nothing is written over what it holds.
std::optional<HostError> StoreTryLock(int fd) {
  if (!WebStoreLock(fd)) return HostError::Busy;
  if (WebStoreRefreshFile(fd)) return HostError::None;
  WebStoreUnlock();
  return HostError::DeviceFault;
}

void StoreUnlock() { WebStoreUnlock(); }
