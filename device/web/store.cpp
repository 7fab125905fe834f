// The score file's store in the browser: the page's half is Module.vantoriskStore (store.js).
#include "device/web/store.h"

#include <emscripten.h>

namespace {

// Suspends the C++ caller through Asyncify until the page's promise settles, so other page events
// can run before it returns.
EM_ASYNC_JS(int, StoreLock, (int fd), {
  var stream = FS.getStream(fd);
  return (await Module.vantoriskStore.lock(stream ? stream.path : '')) ? 1 : 0;
});
EM_JS(void, StoreUnlock, (), { Module.vantoriskStore.unlock(); });
EM_ASYNC_JS(void, StoreRefreshPath, (const char* path), { await Module.vantoriskStore.refresh(UTF8ToString(path)); });
// The descriptor is turned into its stream's path, as the page's store works by path; one without
// an open stream refreshes nothing.
EM_ASYNC_JS(void, StoreRefreshFile, (int fd), {
  var stream = FS.getStream(fd);
  if (stream) await Module.vantoriskStore.refresh(stream.path);
});

}  // namespace

bool WebStoreLock(int fd) { return StoreLock(fd) != 0; }
void WebStoreUnlock() { StoreUnlock(); }
void WebStoreRefreshPath(const char* path) { StoreRefreshPath(path); }
void WebStoreRefreshFile(int fd) { StoreRefreshFile(fd); }
