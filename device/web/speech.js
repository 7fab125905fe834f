// The page read aloud: each text the game writes goes, in order, into a visually hidden live region for
// a screen reader, and after each move where the figure stands; a text written again over itself is not.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Module.vantoriskSpeech
// Called by the program (calls.txt): text, figure, ending, ended.
// Called by the page's other scripts: none; it wraps Module.vantorisk.wait to say what came before each wait.
// Read by the tests: none; they read the regions themselves.
Module.vantoriskSpeech = (function (v) {
  const kKept = 200;  // lines kept in a region: a long session does not grow the page
  const s = {
    on: true,
    endingRun: false,  // the run's ending is being written: said at once
    pending: [],
    clears: -1,
    shown: new Map(),     // row,column -> text on the screen being written
    before: new Map(),    // the same for the last screen that held any text
  };

  const region = function (id) {
    return document.getElementById(id);
  };

  // The texts since the last wait into the polite region (the endings into the assertive one), one
  // paragraph each, so that a reader says each once and the tests can read them back in order.
  s.flush = function (id = 'speech') {
    if (!s.pending.length) return;
    const lines = s.pending;
    s.pending = [];
    const into = region(id);
    if (!into || !s.on) return;
    for (const line of lines) {
      const p = document.createElement('p');
      p.textContent = line;
      into.appendChild(p);
    }
    while (into.childElementCount > kKept) into.firstElementChild.remove();
  };

  // A text at row, column (the cell of its first character) on the screen blanked `clears` times.
  s.text = function (row, column, text, clears) {
    if (clears !== s.clears) {
      if (s.shown.size) s.before = s.shown;
      s.shown = new Map();
      s.clears = clears;
    }
    const cell = row + ',' + column;
    s.shown.set(cell, text);
    if (s.before.get(cell) === text || !text.trim()) return;
    s.pending.push(text.trim());
  };

  // Where the figure stands, unless it stood there on the screen before.
  s.figure = function (row, column) {
    s.text('figure', '', 'row ' + row + ', column ' + column, s.clears);
  };

  // What the program writes from here on ends the run (the farewell, a failure's report, a break).
  s.ending = function () {
    s.flush();
    s.endingRun = true;
  };
  s.ended = function () {
    s.flush('speech-ending');
    s.endingRun = false;
  };

  const wait = v.wait;
  v.wait = function (...args) {
    s.flush(s.endingRun ? 'speech-ending' : 'speech');
    return wait.apply(v, args);
  };

  // Once Tab has moved the focus, the picture shows when it has it (index.html's ring).
  window.addEventListener('keydown', function (event) {
    if (event.key === 'Tab') document.body.classList.add('tabbed');
  });

  // The switch below the picture; speech starts on, for a hidden region costs a sighted player nothing.
  const button = region('speech-switch');
  const show = function () {
    button.textContent = s.on ? 'Speech on' : 'Speech off';
  };
  if (button) {
    show();
    button.addEventListener('click', function (event) {
      s.on = !s.on;
      show();
      Module.vantoriskControls.backToPicture(event);
    });
  }
  return s;
})(Module.vantorisk);
