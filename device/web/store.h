// The score file's store in the browser, shared by the page's tabs: the lock across tabs and the re-read
// (platform_web.cpp, over store.js).
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Takes the lock across tabs of the stored file open as `fd` if no other tab holds it; true once held.
bool WebStoreLock(int fd);
void WebStoreUnlock();

// This tab's copy of the file at `path`, or of the open file `fd`, made what the store holds now;
// the path is read again only when another tab may have written it since. False when the store
// could not be read for `fd`.
void WebStoreRefreshPath(const char* path);
bool WebStoreRefreshFile(int fd);
