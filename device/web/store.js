// The score file in the browser's store, one file for every tab of the page: re-read from the store
// before it is opened when another tab may have written it, and always once its lock is held, the
// lock held across tabs (Web Locks, or where the origin has none a lock record in the store itself),
// and written back alone when the program flushes it, a store that refuses or aborts the write told
// as such. The database closes when another page asks to delete or upgrade it and opens again at the
// next use, and whatever the store holds besides score files is passed over.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Module.vantoriskStore
// Called by the program (calls.txt): lock, unlock, mayHaveChanged, refresh, save (web_library.js's flush).
// Called by the page's other scripts: prepare, load.
// Read by the tests: lock, unlock, mayHaveChanged.
Module.vantoriskStore = (function () {
  var release = null;  // lets go of the lock across tabs

  // The paths whose copy here is what the store holds: each tab says which file it wrote, so a file
  // is read again only after another tab's write (reading the store costs a key press 1-5 ms). A tab
  // that was hidden or kept in the browser's history may have missed a word, and forgets them all.
  // The folder read whole at the start is fresh in every path, there or not, until a word comes.
  var fresh = new Set();
  var freshFolder = null;
  var changes = 0;  // words heard: a read that one overtook is not fresh
  var others = typeof BroadcastChannel === 'function' ? new BroadcastChannel('vantorisk-store') : null;
  function forget() {
    ++changes;
    fresh.clear();
    freshFolder = null;
  }
  if (others) {
    others.onmessage = function (event) {
      if (typeof event.data === 'object') return answer(event.data);
      ++changes;
      fresh.delete(event.data);
      freshFolder = null;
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

  // The database `name`, opened once and kept in IDBFS's cache; a caller asking while it opens waits
  // for that open. It closes when another page asks to delete or upgrade it, and is forgotten when
  // the browser closes it (the site's data cleared), so that the next use opens it again. A database
  // another page upgraded is opened at its own version.
  var opening = {};  // name -> the callbacks waiting for its open
  var made = {};  // name -> called when its open found no database there and made it, empty
  function database(name, callback) {
    var db = IDBFS.dbs[name];
    if (db) return callback(null, db);
    if (opening[name]) return opening[name].push(callback);
    opening[name] = [callback];
    var done = function (error, db) {
      var waiting = opening[name];
      delete opening[name];
      for (var i = 0; i < waiting.length; i++) waiting[i](error, db);
    };
    // The answer to `request`, an open at IDBFS's version unless `anyVersion`, still on its way or, for the
    // page's own early open (index.html), `answer` ('success' or 'error') once it has come.
    var watch = function (request, anyVersion, answer) {
      request.onupgradeneeded = function (event) {
        if (event.oldVersion === 0 && made[name]) made[name]();
        var db = request.result;
        var files = db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
          ? request.transaction.objectStore(IDBFS.DB_STORE_NAME) : db.createObjectStore(IDBFS.DB_STORE_NAME);
        if (!files.indexNames.contains('timestamp')) files.createIndex('timestamp', 'timestamp', { unique: false });
      };
      request.onsuccess = function () {
        var db = request.result;
        var forgetIt = function () {
          if (IDBFS.dbs[name] === db) delete IDBFS.dbs[name];
        };
        db.onversionchange = function () {
          forgetIt();
          db.close();
        };
        db.onclose = forgetIt;
        if (!db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)) {
          db.close();
          return done(new Error('the store holds no files'));
        }
        IDBFS.dbs[name] = db;
        done(null, db);
      };
      request.onerror = function (event) {
        if (event) event.preventDefault();
        if (!anyVersion && request.error && request.error.name === 'VersionError') return ask(true);
        done(request.error || new Error('the store did not open'));
      };
      if (answer === 'error') request.onerror(null);
      else if (answer === 'success') request.onsuccess();
    };
    var ask = function (anyVersion) {
      var request;
      try {
        request = anyVersion ? IDBFS.indexedDB().open(name) : IDBFS.indexedDB().open(name, IDBFS.DB_VERSION);
      } catch (e) {
        return done(e);
      }
      watch(request, anyVersion);
    };
    var early = window.vantoriskEarlyStore;
    window.vantoriskEarlyStore = null;
    if (early && early.name === name && early.version === IDBFS.DB_VERSION && early.store === IDBFS.DB_STORE_NAME) {
      watch(early.request, false, early.answer);
      if (early.made && made[name]) made[name]();
    } else {
      if (early) early.request.onsuccess = function () {
        early.request.result.close();  // made for another store than this one: not used
      };
      if (early && early.answer === 'success') early.request.onsuccess();
      ask(false);
    }
  }

  // A transaction on the files of `mount` in `mode`, given to `work`; a connection the browser has
  // closed meanwhile is opened again once. `failed(error)` when there is none.
  function transact(mount, mode, work, failed) {
    var attempt = function (again) {
      database(mount.mountpoint, function (error, db) {
        if (error) return failed(error);
        var transaction;
        try {
          transaction = db.transaction([IDBFS.DB_STORE_NAME], mode);
        } catch (e) {
          if (IDBFS.dbs[mount.mountpoint] === db) delete IDBFS.dbs[mount.mountpoint];
          return again ? attempt(false) : failed(e);
        }
        work(transaction, transaction.objectStore(IDBFS.DB_STORE_NAME));
      });
    };
    attempt(true);
  }

  // The bytes of a stored file's entry, or null for anything else the store may hold.
  function bytesOf(entry) {
    if (!entry || typeof entry !== 'object' || typeof entry.mode !== 'number' || !FS.isFile(entry.mode)) return null;
    var contents = entry.contents;
    if (contents instanceof Uint8Array) return contents;
    if (ArrayBuffer.isView(contents)) return new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength);
    if (contents instanceof ArrayBuffer) return new Uint8Array(contents);
    return null;
  }

  // The stored file `path` into this tab's copy, its folders made as needed.
  function copyIn(path, entry, bytes) {
    FS.mkdirTree(PATH.dirname(path));
    FS.writeFile(path, bytes);
    var time = new Date(entry.timestamp).getTime();
    if (!Number.isNaN(time)) FS.utime(path, time, time);
  }

  // The lock across tabs where the origin has no Web Locks: a record in the store that names its holder
  // and the time it lapses. The store runs one writing transaction on its files at a time, for every
  // tab, so a record is taken by one tab alone. The holder renews it while it holds it. A tab whose
  // timers are held back (a busy machine, a tab in the background) may miss its renewals: a lapsed
  // record is taken only once its holder has not answered for kAnswerWait, so a tab that is merely slow
  // keeps its lock, and one that ended without letting go holds it no longer than kLease + kAnswerWait.
  var kLockKey = 'vantorisk-scores';  // no path: IDBFS and the start pass it over
  var kLease = 2000;  // with kAnswerWait under the game's wait for a lock, so a crashed holder fails no save
  var kAnswerWait = 500;
  var tab = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var taken = 0;
  var held = null;  // { mount, owner, renewal } while this tab holds the record
  var asking = {};  // owner: called when that holder answers

  // Another tab's question on the channel, { holds: owner }, answered when this tab holds the record as
  // owner, or the answer to this tab's own, { held: owner }.
  function answer(word) {
    if (word.holds && held && held.owner === word.holds) {
      renew();
      others.postMessage({ held: word.holds });
    } else if (word.held && asking[word.held]) {
      asking[word.held]();
    }
  }

  // Resolves true when the holder `owner` answers within kAnswerWait.
  function holderAnswers(owner) {
    if (!others) return Promise.resolve(false);
    return new Promise(function (resolve) {
      var timer = setTimeout(function () {
        delete asking[owner];
        resolve(false);
      }, kAnswerWait);
      asking[owner] = function () {
        clearTimeout(timer);
        delete asking[owner];
        resolve(true);
      };
      others.postMessage({ holds: owner });
    });
  }

  // Takes the record if it is free, or lapsed and the same as `lapsed`: resolves true once held, false
  // when another tab holds it, or the lapsed record when its holder is to be asked first.
  function takeFree(mount, lapsed) {
    return new Promise(function (resolve) {
      var owner = tab + '.' + ++taken;
      transact(mount, 'readwrite', function (transaction, files) {
        var result = false;
        var get = files.get(kLockKey);
        get.onsuccess = function () {
          var lock = get.result;
          var named = lock && typeof lock.owner === 'string' && lock.until < Date.now() + 2 * kLease;
          if (named && lock.until > Date.now()) return;
          if (named && !(lapsed && lapsed.owner === lock.owner && lapsed.until === lock.until)) {
            result = { owner: lock.owner, until: lock.until };
            return;
          }
          files.put({ owner: owner, until: Date.now() + kLease }, kLockKey);
          result = true;
        };
        transaction.oncomplete = function () {
          if (result === true) held = { mount: mount, owner: owner, renewal: setInterval(renew, kLease / 4) };
          resolve(result);
        };
        transaction.onabort = function () {
          resolve(false);
        };
      }, function () {
        resolve(false);
      });
    });
  }

  // Takes the record if it is free or its holder is gone: resolves true once held, false when another
  // tab holds it.
  function takeRecord(mount) {
    return takeFree(mount, null).then(function (result) {
      if (typeof result === 'boolean') return result;
      return holderAnswers(result.owner).then(function (alive) {
        return alive ? false : takeFree(mount, result).then(function (again) {
          return again === true;
        });
      });
    });
  }

  // Moves the held record's lapse on, while it is still this tab's.
  function renew() {
    var mine = held;
    if (!mine) return;
    transact(mine.mount, 'readwrite', function (transaction, files) {
      var get = files.get(kLockKey);
      get.onsuccess = function () {
        if (get.result && get.result.owner === mine.owner) files.put({ owner: mine.owner, until: Date.now() + kLease }, kLockKey);
      };
    }, function () {});
  }

  // Lets go of the record, if it is still this tab's.
  function dropRecord() {
    var mine = held;
    held = null;
    if (!mine) return;
    clearInterval(mine.renewal);
    transact(mine.mount, 'readwrite', function (transaction, files) {
      var get = files.get(kLockKey);
      get.onsuccess = function () {
        if (get.result && get.result.owner === mine.owner) files.delete(kLockKey);
      };
    }, function () {});
  }
  window.addEventListener('pagehide', function () {
    if (held) dropRecord();
  });

  // What the store holds now into this tab's copy of `path`; resolves to '' once the copy is that, else
  // the store's error. A store holding no score file at `path` holds an empty one, made here only where
  // a copy exists.
  function read(path) {
    return new Promise(function (resolve) {
      var mount = mountOf(path);
      if (!mount) return resolve('');
      var heard = changes;
      var failed = function (error) {
        resolve((error && error.name) || 'Error');
      };
      transact(mount, 'readonly', function (transaction, files) {
        var get = files.get(path);
        get.onsuccess = function () {
          var entry = get.result;
          var bytes = bytesOf(entry);
          try {
            if (bytes) copyIn(path, entry, bytes);
            else if (FS.analyzePath(path).exists) FS.writeFile(path, new Uint8Array(0));
          } catch (e) {
            return failed(e);
          }
          if (others && changes === heard) fresh.add(path);
          resolve('');
        };
        get.onerror = function (event) {
          event.preventDefault();
          failed(get.error);
        };
        transaction.onabort = function () {
          failed(transaction.error || get.error);
        };
      }, failed);
    });
  }

  // Every entry the store of the score folder `mountpoint` holds, read at once: resolves { heard, entries:
  // [[key, value], ...] } or { error }; `heard` the words heard when the read began.
  function readEntries(mountpoint) {
    return new Promise(function (resolve) {
      var heard = changes;
      transact({ mountpoint: mountpoint }, 'readonly', function (transaction, files) {
        var cursor = files.openCursor();
        var entries = [];
        cursor.onsuccess = function () {
          var at = cursor.result;
          if (!at) return resolve({ heard: heard, entries: entries });
          entries.push([at.primaryKey, at.value]);
          at.continue();
        };
        transaction.onabort = function () {
          resolve({ error: transaction.error });
        };
      }, function (error) {
        resolve({ error: error });
      });
    });
  }

  // The folder's entries as the database opened, while the program was still loading (prepare).
  var earlyRead = null;  // { mountpoint, read }

  // Every stored file under the score folder `mountpoint` into this tab; anything else is passed over
  // with a word in the console. `done(why)`, '' once read.
  function readFolder(mountpoint, done) {
    var mount = mountOf(mountpoint + '/x');
    if (!mount) return done('');
    var failed = function (error) {
      done(String((error && (error.message || error.name)) || error));
    };
    // An early read that failed is made again now, and reports its own error.
    var read = earlyRead && earlyRead.mountpoint === mountpoint ? earlyRead.read.then(function (first) {
      return first.error ? readEntries(mountpoint) : first;
    }) : readEntries(mountpoint);
    earlyRead = null;
    read.then(function (got) {
      if (got.error) return failed(got.error);
      var passed = [];
      for (var i = 0; i < got.entries.length; i++) {
        var key = got.entries[i][0], value = got.entries[i][1], bytes = bytesOf(value);
        var inside = typeof key === 'string' && key.indexOf(mountpoint + '/') === 0;
        var folder = value && typeof value.mode === 'number' && FS.isDir(value.mode) && !('contents' in value);
        try {
          if (inside && bytes) copyIn(key, value, bytes);
          else if (key !== kLockKey && !(inside && folder)) passed.push(JSON.stringify(key));
        } catch (e) {
          passed.push(JSON.stringify(key));  // a file where a folder of its path should be
        }
      }
      if (others && changes === got.heard) freshFolder = mountpoint;  // the first key reads no store
      if (passed.length) console.warn('The page\'s store holds what is not a score file, passed over: ' + passed.join(', '));
      done('');
    });
  }

  var loaded = Promise.resolve();  // resolves once it has ended

  var s = {
    // Takes the lock of the stored file `path` if no other tab holds it: true once held. A file the store
    // does not keep (a playback's own folder) is this tab's alone and needs none.
    lock: function (path) {
      var mount = mountOf(path);
      if (!mount) return Promise.resolve(true);
      if (!navigator.locks) {
        return takeRecord(mount).then(function (won) {
          if (won) release = dropRecord;
          return won;
        });
      }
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

    // False when this tab's copy of `path` is what the store holds, or the store keeps no such path
    // (nothing is fresh until the start's read of the score folder has ended).
    mayHaveChanged: function (path) {
      if (!mountOf(path)) return false;
      return !fresh.has(path) && !(freshFolder && path.indexOf(freshFolder + '/') === 0);
    },

    // What the store holds now into this tab's copy of `path`, once the start's read has ended: '', or
    // the store's error. Unless `always`, a copy that read left fresh is not read again.
    refresh: function (path, always) {
      return loaded.then(function () {
        return always || s.mayHaveChanged(path) ? read(path) : '';
      });
    },

    // Opens the database of the score folder `mountpoint` and reads what it holds while the program is
    // still being compiled, so that the load at its start waits for neither; a failure is left for the
    // load to report.
    // A database that was not there holds nothing, and needs no read.
    prepare: function (mountpoint) {
      var heard = changes;
      earlyRead = { mountpoint: mountpoint, read: new Promise(function (resolve) {
        made[mountpoint] = function () {
          delete made[mountpoint];
          resolve({ heard: heard, entries: [] });
        };
        readEntries(mountpoint).then(function (got) {
          delete made[mountpoint];
          resolve(got);
        });
      }) };
    },

    // The score folder `mountpoint` from the store into this tab as the program starts, which does not
    // wait for it: an open of a file there waits until it is read. `done(why)`, '' once read.
    load: function (mountpoint, done) {
      loaded = new Promise(function (resolve) {
        readFolder(mountpoint, function (why) {
          resolve();
          done(why);
        });
      });
    },

    // This tab's copy of `path` into the store, alone: '' once the store holds it, else why not
    // ('QuotaExceededError' for a store over its quota, 'LockLost' when the lock record is another tab's).
    save: function (path) {
      return new Promise(function (resolve) {
        var mount = mountOf(path);
        if (!mount) return resolve('');
        var why = '';
        var mine = held;
        transact(mount, 'readwrite', function (transaction, files) {
          try {
            var node = FS.lookupPath(path).node;
            var stat = FS.stat(path);
            var entry = { timestamp: stat.mtime, mode: stat.mode, contents: MEMFS.getFileDataAsTypedArray(node) };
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
            if (!mine) return files.put(entry, path);
            // Written only while the lock record is still this tab's.
            var get = files.get(kLockKey);
            get.onsuccess = function () {
              if (get.result && get.result.owner === mine.owner) return files.put(entry, path);
              why = 'LockLost';
              transaction.abort();
            };
          } catch (e) {
            resolve(e.name || 'Error');
          }
        }, function (error) {
          resolve((error && error.name) || 'Error');
        });
      });
    },
  };
  return s;
})();
