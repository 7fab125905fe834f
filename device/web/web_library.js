// The score file's flush in the browser: waits for IndexedDB through Asyncify and reports a failed
// write as EIO, a store over its quota as ENOSPC, a lock record another tab took over as EBUSY. The file system's own version hands that error back
// in a form the program reads as success, so a record that never reached the store would pass as saved.
// SPDX-License-Identifier: GPL-2.0-or-later
mergeInto(LibraryManager.library, {
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$FS'],
  fd_sync: function (fd) {
    var stream = FS.getStream(fd);
    if (!stream) return {{{ cDefine('EBADF') }}};
    // The one file alone (store.js), so that a tab never writes back its copies of the others.
    return Asyncify.handleSleep(function (wakeUp) {
      Module.vantoriskStore.save(stream.path).then(function (why) {
        if (!why) wakeUp(0);
        else if (why === 'QuotaExceededError') wakeUp({{{ cDefine('ENOSPC') }}});
        else wakeUp(why === 'LockLost' ? {{{ cDefine('EBUSY') }}} : {{{ cDefine('EIO') }}});
      });
    });
  },
});
