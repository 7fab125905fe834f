// The page's sessions: each run's journal as the game writes it, the last ones kept in the
// browser's storage and the last offered as a file; a session file dropped on the page or picked
// plays back; after an ending a key or a tap starts the program again.
// SPDX-License-Identifier: GPL-2.0-or-later
(function (v) {
  const kKept = 8;  // sessions kept in storage, the oldest dropped first
  const kStore = 'vantorisk.sessions';
  const kLargest = 1 << 20;  // the runner's limit for a keys file
  v.journalPath = '/sessions/session.keys';
  v.session = null;    // the run being recorded: {started}
  v.playing = false;   // a session file plays back
  v.abort = false;     // the run under way is to end: a key stopped the playback
  v.recording = null;  // a session file to play next: {text, name}
  v.nextRun = null;    // set while the page waits to start again
  v.startAtOnce = false;  // the key that stopped a playback starts the game too

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/sessions');
    FS.mkdir('/playback');  // a session file plays back against an empty score folder of its own
  });

  v.storedSessions = function () {
    try {
      return JSON.parse(localStorage.getItem(kStore) || '[]');
    } catch (e) {
      return [];
    }
  };

  function journalText() {
    try {
      return FS.readFile(v.journalPath, {encoding: 'utf8'});
    } catch (e) {
      return '';
    }
  }
  const hasPresses = function (text) {
    return /^at:/m.test(text);
  };

  // Keeps the session under way in storage, in place of its earlier copy; when storage is full the
  // oldest sessions make room.
  v.keepSession = function () {
    if (!v.session) return;
    const text = journalText();
    if (!hasPresses(text)) return;
    const started = v.session.started;
    let list = v.storedSessions().filter(function (s) {
      return s.started !== started;
    });
    list.push({started: started, text: text});
    list = list.slice(-kKept);
    while (list.length) {
      try {
        localStorage.setItem(kStore, JSON.stringify(list));
        return;
      } catch (e) {
        list.shift();
      }
    }
  };

  // Called by the game as each run begins: recorded, or played back from a session file.
  v.beginRun = function (playing) {
    v.playing = !!playing;
    v.abort = false;
    v.tapIsKey = true;
    v.ended = '';
    document.body.classList.remove('pressed');
    if (playing) {
      v.session = null;
      v.setNotice('Playing back ' + v.playingName + ' \u00b7 a key or a tap stops it');
    } else {
      v.session = {started: new Date().toISOString()};
      v.setNotice('');
    }
  };

  v.endRun = function () {
    v.keepSession();
  };

  // The session under way once it has a press, else the last one kept: {started, text}.
  v.lastSession = function () {
    const text = journalText();
    if (v.session && hasPresses(text)) return {started: v.session.started, text: text};
    const list = v.storedSessions();
    return list.length ? list[list.length - 1] : null;
  };

  v.downloadSession = function () {
    const session = v.lastSession();
    if (!session) return v.setNotice('No session yet: play, then save it');
    const stamp = session.started.replace(/\.\d+Z$/, '').replace(/[-:]/g, '').replace('T', '-');
    v.saveFile(new Blob([session.text], {type: 'text/plain'}), 'vantorisk-' + stamp + '.keys');
  };

  // A session file to play back: the game reads it at once, and if it is one, the run under way
  // ends and the next one plays it.
  v.playRecording = function (text, name) {
    v.recording = {text: text, name: name};
    if (v.nextRun) v.nextRun(1);
    else v.wakeUp();
  };

  v.playFile = function (file) {
    if (!file) return;
    if (file.size > kLargest) return v.setNotice(file.name + ' is over 1 MiB: not a session file');
    file.text().then(function (text) {
      v.playRecording(text, file.name);
    }, function (error) {
      v.setNotice('Cannot read ' + file.name + ': ' + error);
    });
  };

  // For the game: the session file's text, taken; an empty folder for its scores.
  v.takeRecording = function () {
    const recording = v.recording;
    v.recording = null;
    if (!recording) return null;
    v.playingName = recording.name;
    try {
      FS.unlink('/playback/scores.dat');
    } catch (e) {}
    return recording.text;
  };

  // Says `notice` and resolves once a key or a tap starts the program again (0) or a session file
  // is to play (1).
  v.awaitNextRun = function (notice) {
    return new Promise(function (resolve) {
      if (v.recording) return resolve(1);
      if (v.startAtOnce) {
        v.startAtOnce = false;
        v.keys.length = 0;
        return resolve(0);
      }
      v.setNotice(notice);
      v.nextRun = function (kind) {
        v.nextRun = null;
        v.keys.length = 0;
        resolve(kind);
      };
    });
  };

  // Modifiers alone start nothing: they begin the browser's own keys (Ctrl+R, Ctrl+Tab).
  const kModifiers = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'ScrollLock', 'OS'];
  // A key or a tap while the page waits to start again starts it; during a playback, stops it.
  // Screenshots and full screen keep their keys.
  v.onKey = function (event) {
    if (kModifiers.includes(event.key) || event.code === 'F12' || event.code === 'PrintScreen') return false;
    if (event.altKey && event.code === 'Enter') return false;
    if (v.nextRun) {
      v.nextRun(0);
      return true;
    }
    if (v.playing) {
      v.abort = true;
      v.startAtOnce = true;
      v.wakeUp();
      return true;
    }
    return false;
  };

  document.getElementById('download').addEventListener('click', function (event) {
    v.downloadSession();
    v.backToPicture(event);
  });
  const pick = document.getElementById('pick-file');
  pick.addEventListener('change', function () {
    v.playFile(pick.files[0]);
    pick.value = '';
    document.getElementById('screen').focus({preventScroll: true});
  });
  document.addEventListener('dragover', function (event) {
    event.preventDefault();
  });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    v.playFile(event.dataTransfer && event.dataTransfer.files[0]);
  });
  window.addEventListener('pagehide', v.keepSession);
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) v.keepSession();
  });
})(Module.vantorisk);
