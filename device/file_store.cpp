// The disk as the host files' store: other copies of the program see the file itself, and its lock is theirs.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/file_store.h"

void StoreRefreshPath(const char*) {}

std::optional<HostError> StoreTryLock(int) { return std::nullopt; }

void StoreUnlock() {}
