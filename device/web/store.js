// The score file in the browser's store, one file for every tab of the page: re-read from the store
// before it is opened when another tab may have written it, and always once its lock is held, the
// lock held across tabs (the Web Locks API), and written back alone when the program flushes it, a
// store that refuses or aborts the write told as such.
// SPDX-License-Identifier: GPL-2.0-or-later
Module.vantoriskStore = (function () {
  var release = null;  // lets go of the lock across tabs

  // The paths whose copy here is what the store holds: each tab says which file it wrote, so a file
  // is read again only after another tab's write (reading the store costs a key press 1-5 ms). A tab
  // that was hidden or kept in the browser's history may have missed a word, and forgets them all.
  var fresh = new Set();
  var changes = 0;  // words heard: a read that one overtook is not fresh
  var others = typeof BroadcastChannel === 'function' ? new BroadcastChannel('vantorisk-store') : null;
  function forget() {
    ++changes;
    fresh.clear();
  }
  if (others) {
    others.onmessage = function (event) {
      ++changes;
      fresh.delete(event.data);
    };
    document.addEventListener('visibilitychange', forget);
    window.addEventListener('pageshow', function (event) {
      if (event.persisted) forget();
    });
  }

  // The IndexedDB database of the folder `path` lies in, as IDBFS keeps it, or null.
  function mountOf(path) {
    try {
      var mount = FS.lookupPath(PATH.dirname(path)).node.mount;
      return mount && mount.type === IDBFS ? mount : null;
    } catch (e) {
      return null;
    }
  }

  return {
    // Takes the lock of the stored file `path` if no other tab holds it: true once held. A file the store
    // does not keep (a playback's own folder) is this tab's alone and needs none.
    lock: function (path) {
      if (!navigator.locks || !mountOf(path)) return Promise.resolve(true);
      return new Promise(function (resolve) {
        navigator.locks
          .request('vantorisk-scores', { ifAvailable: true }, function (lock) {
            if (!lock) {
              resolve(false);
              return undefined;
            }
            resolve(true);
            return new Promise(function (done) {
              release = done;
            });
          })
          .catch(function () {
            resolve(false);
          });
      });
    },

    unlock: function () {
      if (release) release();
      release = null;
    },

    // False when this tab's copy of `path` is what the store holds.
    mayHaveChanged: function (path) {
      return !fresh.has(path);
    },

    // What the store holds now into this tab's copy of `path`, when the copy exists; a store that cannot
    // be read leaves the copy as it is (the write that follows reports the store's failure).
    refresh: function (path) {
      return new Promise(function (resolve) {
        var mount = mountOf(path);
        if (!mount || !FS.analyzePath(path).exists) return resolve();
        var heard = changes;
        var read = function () {
          if (others && changes === heard) fresh.add(path);
          resolve();
        };
        IDBFS.getDB(mount.mountpoint, function (error, db) {
          if (error) return resolve();
          try {
            var get = db.transaction([IDBFS.DB_STORE_NAME], 'readonly').objectStore(IDBFS.DB_STORE_NAME).get(path);
            get.onsuccess = function () {
              var entry = get.result;
              // A file the store has never held is empty there.
              var contents = entry && entry.contents ? entry.contents : new Uint8Array(0);
              FS.writeFile(path, contents);
              if (entry && entry.timestamp) FS.utime(path, entry.timestamp, entry.timestamp);
              read();
            };
            get.onerror = function (event) {
              event.preventDefault();
              resolve();
            };
          } catch (e) {
            resolve();
          }
        });
      });
    },

    // This tab's copy of `path` into the store, alone: '' once the store holds it, else why not
    // ('QuotaExceededError' for a store over its quota).
    save: function (path) {
      return new Promise(function (resolve) {
        var mount = mountOf(path);
        if (!mount) return resolve('');
        IDBFS.getDB(mount.mountpoint, function (error, db) {
          if (error) return resolve(error.name || 'Error');
          try {
            var node = FS.lookupPath(path).node;
            var stat = FS.stat(path);
            var entry = { timestamp: stat.mtime, mode: stat.mode, contents: MEMFS.getFileDataAsTypedArray(node) };
            var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
            var why = '';
            transaction.oncomplete = function () {
              if (others) {
                fresh.add(path);
                others.postMessage(path);
              }
              resolve('');
            };
            transaction.onerror = function (event) {
              event.preventDefault();
              why = why || (event.target && event.target.error && event.target.error.name) || 'Error';
            };
            transaction.onabort = function () {
              resolve(why || (transaction.error && transaction.error.name) || 'AbortError');
            };
            transaction.objectStore(IDBFS.DB_STORE_NAME).put(entry, path);
          } catch (e) {
            resolve(e.name || 'Error');
          }
        });
      });
    },
  };
})();
