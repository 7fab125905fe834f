// The page's sessions: each run's journal as the game writes it, the last ones kept in the
// browser's storage and the last offered as a file; a session file dropped on the page or picked
// plays back; after an ending a key or a tap starts the program again.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Module.vantoriskJournal
// Called by the program (calls.txt): beginRun, endRun, journalPath, takeRecording, awaitNextRun, abort.
// Called by the page's other scripts: onKey.
// Read by the tests: journalPath, storedSessions.
Module.vantoriskJournal = (function () {
  const page = Module.vantorisk, controls = Module.vantoriskControls;
  const kKept = 8;  // sessions kept in storage, the oldest dropped first
  const kStore = 'vantorisk.sessions';
  const kLargest = 1 << 20;  // the runner's limit for a keys file
  const j = {
    journalPath: '/sessions/session.keys',
    session: null,    // the run being recorded: {started}
    playing: false,   // a session file plays back
    playingName: '',  // its file's name
    abort: false,     // the run under way is to end: a key stopped the playback
    recording: null,  // a session file to play next: {text, name}
    nextRun: null,    // set while the page waits to start again
    startAtOnce: false,  // the key that stopped a playback starts the game too
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/sessions');
    FS.mkdir('/playback');  // a session file plays back against an empty score folder of its own
  });

  j.storedSessions = function () {
    try {
      return JSON.parse(localStorage.getItem(kStore) || '[]');
    } catch (e) {
      return [];
    }
  };

  function journalText() {
    try {
      return FS.readFile(j.journalPath, {encoding: 'utf8'});
    } catch (e) {
      return '';
    }
  }
  const hasPresses = function (text) {
    return /^at:/m.test(text);
  };

  // Keeps the session under way in storage, in place of its earlier copy; when storage is full the
  // oldest sessions make room.
  j.keepSession = function () {
    if (!j.session) return;
    const text = journalText();
    if (!hasPresses(text)) return;
    const started = j.session.started;
    let list = j.storedSessions().filter(function (s) {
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
  j.beginRun = function (playing) {
    j.playing = !!playing;
    j.abort = false;
    controls.tapIsKey = true;
    page.ended = '';
    document.body.classList.remove('pressed');
    if (playing) {
      j.session = null;
      controls.setNotice('Playing back ' + j.playingName + ' \u00b7 a key or a tap stops it');
    } else {
      j.session = {started: new Date().toISOString()};
      controls.setNotice('');
    }
  };

  j.endRun = function () {
    j.keepSession();
  };

  // The session under way once it has a press, else the last one kept: {started, text}.
  j.lastSession = function () {
    const text = journalText();
    if (j.session && hasPresses(text)) return {started: j.session.started, text: text};
    const list = j.storedSessions();
    return list.length ? list[list.length - 1] : null;
  };

  j.downloadSession = function () {
    const session = j.lastSession();
    if (!session) return controls.setNotice('No session yet: play, then save it');
    const stamp = session.started.replace(/\.\d+Z$/, '').replace(/[-:]/g, '').replace('T', '-');
    page.saveFile(new Blob([session.text], {type: 'text/plain'}), 'vantorisk-' + stamp + '.keys');
  };

  // A session file to play back: the game reads it at once, and if it is one, the run under way
  // ends and the next one plays it.
  j.playRecording = function (text, name) {
    j.recording = {text: text, name: name};
    if (j.nextRun) j.nextRun(1);
    else page.wakeUp();
  };

  j.playFile = function (file) {
    if (!file) return;
    if (file.size > kLargest) return controls.setNotice(file.name + ' is over 1 MiB: not a session file');
    file.text().then(function (text) {
      j.playRecording(text, file.name);
    }, function (error) {
      controls.setNotice('Cannot read ' + file.name + ': ' + error);
    });
  };

  // For the game: the session file's text, taken; an empty folder for its scores.
  j.takeRecording = function () {
    const recording = j.recording;
    j.recording = null;
    if (!recording) return null;
    j.playingName = recording.name;
    try {
      FS.unlink('/playback/scores.dat');
    } catch (e) {}
    return recording.text;
  };

  // Says `notice` and resolves once a key or a tap starts the program again (0) or a session file
  // is to play (1).
  j.awaitNextRun = function (notice) {
    return new Promise(function (resolve) {
      if (j.recording) return resolve(1);
      if (j.startAtOnce) {
        j.startAtOnce = false;
        controls.keys.length = 0;
        return resolve(0);
      }
      controls.setNotice(notice);
      j.nextRun = function (kind) {
        j.nextRun = null;
        controls.keys.length = 0;
        resolve(kind);
      };
    });
  };

  // Modifiers alone start nothing: they begin the browser's own keys (Ctrl+R, Ctrl+Tab).
  const kModifiers = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'ScrollLock', 'OS'];
  // A key or a tap while the page waits to start again starts it; during a playback, stops it.
  // Screenshots and full screen keep their keys.
  j.onKey = function (event) {
    if (kModifiers.includes(event.key) || event.code === 'F12' || event.code === 'PrintScreen') return false;
    if (event.altKey && event.code === 'Enter') return false;
    if (j.nextRun) {
      j.nextRun(0);
      return true;
    }
    if (j.playing) {
      j.abort = true;
      j.startAtOnce = true;
      page.wakeUp();
      return true;
    }
    return false;
  };

  document.getElementById('download').addEventListener('click', function (event) {
    j.downloadSession();
    controls.backToPicture(event);
  });
  const pick = document.getElementById('pick-file');
  pick.addEventListener('change', function () {
    j.playFile(pick.files[0]);
    pick.value = '';
    document.getElementById('screen').focus({preventScroll: true});
  });
  document.addEventListener('dragover', function (event) {
    event.preventDefault();
  });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    j.playFile(event.dataTransfer && event.dataTransfer.files[0]);
  });
  window.addEventListener('pagehide', j.keepSession);
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) j.keepSession();
  });
  return j;
})();
