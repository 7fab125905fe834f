// Where the host's files are kept beyond this copy of the program, under the POSIX file calls: the disk natively
// (file_store.cpp), the page's store shared by its tabs in the browser (device/web/file_store_web.cpp), one chosen
// at link time.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>

#include "device/file_system.h"

// Makes this copy of the file at `path` what the store holds now, before it is opened.
void StoreRefreshPath(const char* path);

// Takes the store's own lock on the open file `fd` across other copies of the program and makes the file
// what the store holds now: HostError::None once held, or why not. Nothing where the store has no lock of
// its own, and the file's lock is the lock.
std::optional<HostError> StoreTryLock(int fd);
void StoreUnlock();
