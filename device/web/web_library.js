// The score file's flush in the browser: waits for IndexedDB through Asyncify and reports a failed
// write as EIO. The file system's own version hands that error back in a form the program reads as
// success, so a record that never reached the store would pass as saved.
mergeInto(LibraryManager.library, {
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$FS'],
  fd_sync: function (fd) {
    var stream = FS.getStream(fd);
    if (!stream) return {{{ cDefine('EBADF') }}};
    return Asyncify.handleSleep(function (wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) {
        wakeUp(0);
        return;
      }
      mount.type.syncfs(mount, false, function (error) {
        wakeUp(error ? {{{ cDefine('EIO') }}} : 0);
      });
    });
  },
});
