// The page's keys and controls: the keyboard's keys queued for the program (the browser keeping its
// own), the touch keys, the text field for a phone's keyboard, a tap on the picture at the title, the
// buttons (sound, full screen, sessions), gamepads, and the line that says what comes next.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Module.vantoriskControls
// Called by the program (calls.txt): keys, setNotice, setTyping.
// Called by the page's other scripts: keys, tapIsKey, setNotice, backToPicture, afterFirstFrame, onFullscreen.
// Read by the tests: keys, setNotice, queue (which a test wraps to see each key handed over).
Module.vantoriskControls = (function () {
  const page = Module.vantorisk, sound = Module.vantoriskSound;
  const journal = function () {
    return Module.vantoriskJournal;  // journal.js, which comes after
  };
  const c = {
    keys: [],  // the keys queued for the program, oldest first
    printScreenDown: false,
    tapIsKey: true,  // a tap on the picture is a key until the run's first press: the title's
    typing: null,    // the text field that brings up a phone's keyboard
  };

  // Queues a key for the game: from the keyboard, the touch controls or the text field.
  c.queue = function (event, code) {
    c.tapIsKey = false;
    c.keys.push({
      code: code,
      key: event.key || '',
      shift: event.shiftKey,
      ctrl: event.ctrlKey,
      alt: event.altKey,
      numLock: !!(event.getModifierState && event.getModifierState('NumLock')),
      repeat: !!event.repeat,
    });
    page.wakeUp();
  };
  const queue = c.queue;

  // The browser's own keys, which the game reads none of: reload, full screen, the address bar,
  // new, closing and next tab.
  // Tab and Shift+Tab move between the picture and the page's buttons, whose Enter and Space are theirs.
  c.browserKey = function (event) {
    const ctrl = event.ctrlKey || event.metaKey;
    if (event.altKey) return false;
    if (event.code === 'F5') return !ctrl;
    // Departure: Tab moves the focus to the page's buttons instead of reaching the game, which reads
    // no Tab anywhere but a typed line, so that a keyboard alone reaches every control.
    if (event.code === 'Tab') return true;
    if (event.target instanceof HTMLButtonElement && ['Enter', 'NumpadEnter', 'Space'].includes(event.code)) return true;
    return ctrl && ['KeyR', 'KeyL', 'KeyT', 'KeyW'].includes(event.code);
  };

  window.addEventListener('keydown', function (event) {
    if (c.browserKey(event)) return;
    // In the text field a character or a deletion arrives as the field's edit (below); Escape
    // empties the field as it does the game's line; the other keys are the game's here too.
    if (event.target === c.typing) {
      if (event.key.length === 1 || ['Unidentified', 'Process', 'Backspace', 'Delete'].includes(event.key) ||
          event.isComposing)
        return;
      if (event.key === 'Escape') c.clearTyping();
    }
    sound.start();
    if (journal().onKey(event)) return event.preventDefault();
    event.preventDefault();  // every other key is the game's
    // Departure: F11 is full screen through the page, not the browser's own, so that the picture
    // refits and Escape can stay the game's; the game itself never saw F11 here.
    if (event.code === 'F11' && !event.ctrlKey && !event.altKey && !event.metaKey) {
      if (!event.repeat) page.fullscreen();
      return;
    }
    if (event.code === 'PrintScreen') c.printScreenDown = true;
    queue(event, event.code);
  });
  // Some systems give the page only the release of PrintScreen.
  window.addEventListener('keyup', function (event) {
    if (event.code !== 'PrintScreen') return;
    event.preventDefault();
    if (!c.printScreenDown) queue(event, 'PrintScreen');
    c.printScreenDown = false;
  });

  const byId = function (id) {
    return document.getElementById(id);
  };

  // The line below the picture: a notice in place of the keys' help while it has one.
  c.setNotice = function (text) {
    const notice = byId('notice');
    if (notice) notice.textContent = text;
  };

  // A key as the keyboard would give it, from a touch key or the text field.
  c.press = function (code, key) {
    document.body.classList.add('pressed');
    sound.start();
    if (journal().onKey({code: code, key: key})) return;
    c.queue({code: code, key: key, shiftKey: false, ctrlKey: false, altKey: false}, code);
  };

  // The line's help for a tap at the title goes with the first key.
  window.addEventListener('keydown', function () {
    document.body.classList.add('pressed');
  });

  // Whether the touch keys show and where the line goes is settled by index.html's layout script,
  // before the first paint.

  for (const button of document.querySelectorAll('.pad button')) {
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();  // no focus change, no mouse events after it, no double-tap zoom
      button.classList.add('down');
      c.press(button.dataset.code, button.dataset.key || button.dataset.code);
    });
    const up = function () {
      button.classList.remove('down');
    };
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('pointerleave', up);
    button.addEventListener('contextmenu', function (event) {
      event.preventDefault();
    });
    // Enter or Space on a key reached by Tab: a click with no pointer behind it.
    button.addEventListener('click', function (event) {
      if (event.detail === 0) c.press(button.dataset.code, button.dataset.key || button.dataset.code);
    });
  }

  // The picture: at the title a tap is a key (Enter), and after an ending it starts again.
  byId('game').addEventListener('pointerdown', function (event) {
    if (journal().onKey({code: '', key: ''})) return;
    if (c.tapIsKey) c.press('Enter', 'Enter');
  });

  // The text field for the name prompt holds the line as the game has it, plus what an input method
  // is still composing. The game is told only the difference a finished edit makes to what it was
  // sent: the characters from the first one that differs are taken back by Backspaces and typed
  // again, so each committed character reaches it once, in order, however the keyboard got there
  // (a suggested word, a composed character, an autocorrected word, a hardware key).
  const typing = byId('typing');
  c.typing = typing;
  let sent = '';  // what the game has been given since the field was last cleared
  let composing = false;
  const settle = function () {
    if (composing) return;  // the word is not committed yet: it shows only in the field
    const now = Array.from(typing.value), before = Array.from(sent);
    let same = 0;
    while (same < now.length && same < before.length && now[same] === before[same]) ++same;
    for (let i = same; i < before.length; ++i) c.press('Backspace', 'Backspace');
    for (const character of now.slice(same)) c.press('', character);
    sent = typing.value;
  };
  c.clearTyping = function () {
    typing.value = '';
    sent = '';
    composing = false;
  };
  typing.addEventListener('compositionstart', function () {
    composing = true;
  });
  typing.addEventListener('compositionend', function () {
    composing = false;
    settle();
  });
  typing.addEventListener('input', function (event) {
    if (event.isComposing) return;  // compositionend follows with the committed text
    composing = false;
    settle();
  });
  // Shown while the game reads a typed line, and only on a touch screen (a keyboard types anyway).
  c.setTyping = function (on) {
    document.body.classList.toggle('typing', !!on);
    if (!document.body.classList.contains('touch')) return;
    if (on) {
      c.clearTyping();  // a new line: the game's is empty
      typing.focus({preventScroll: true});
    } else if (document.activeElement === typing) {
      typing.blur();
      byId('screen').focus({preventScroll: true});
    }
    window.dispatchEvent(new Event('resize'));
  };

  // A button clicked gives the keys back to the picture; one worked from the keyboard keeps the focus,
  // so that Tab goes on from there.
  const backToPicture = function (event) {
    if (event.detail !== 0) byId('screen').focus({preventScroll: true});
  };
  c.backToPicture = backToPicture;

  // The sound switch, kept across visits. It is the page's, not the game's: no key changes.
  const mute = byId('mute');
  const showMuted = function () {
    mute.setAttribute('aria-pressed', sound.muted ? 'true' : 'false');
    mute.textContent = sound.muted ? 'Sound off' : 'Sound on';
  };
  showMuted();
  // Read once the first frame is up: a fresh profile's storage takes a while to open, and no sound
  // plays before the first key anyway.
  c.afterFirstFrame = function () {
    try {
      sound.muted = localStorage.getItem('vantorisk.muted') === '1';
    } catch (e) {}
    showMuted();
  };
  mute.addEventListener('click', function (event) {
    sound.muted = !sound.muted;
    if (sound.muted) sound.toneStop();
    try {
      localStorage.setItem('vantorisk.muted', sound.muted ? '1' : '0');
    } catch (e) {}
    showMuted();
    backToPicture(event);
  });

  // "Play session" is a button that opens the file chooser.
  byId('pick').addEventListener('click', function () {
    byId('pick-file').click();
  });

  // The full-screen switch: the page's own, never entered unasked.
  const full = byId('fullscreen');
  if (!document.documentElement.requestFullscreen) full.hidden = true;
  full.addEventListener('click', function (event) {
    page.fullscreen();
    backToPicture(event);
  });
  c.onFullscreen = function (on) {
    full.setAttribute('aria-pressed', on ? 'true' : 'false');
    full.textContent = on ? 'Leave full screen' : 'Full screen';
  };

  // Departure: the DOS game read no gamepad; the page maps one as the window does.
  // Gamepads, read at each animation frame while one is connected, mapped as the window maps them:
  // the D-pad or the left stick are the arrows, A and Start Enter, B and Back Escape (the standard layout's
  // buttons 12-15, 0 and 9, 1 and 8). A stick is pushed past half way, and pushes again once back
  // within a quarter of the centre.
  const kPadButtons = [[12, 'ArrowUp'], [13, 'ArrowDown'], [14, 'ArrowLeft'], [15, 'ArrowRight'], [0, 'Enter'],
    [9, 'Enter'], [1, 'Escape'], [8, 'Escape']];
  const kStick = [['x', 'ArrowLeft', 'ArrowRight'], ['y', 'ArrowUp', 'ArrowDown']];
  const kPushed = 0.5, kCentred = 0.25;
  const held = new Map();  // pad index: { buttons: [pressed], x, y }
  let polling = false;
  const readPads = function () {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads() || []) : [];
    let any = false;
    for (const pad of pads) {
      if (!pad || pad.connected === false) continue;
      any = true;
      const was = held.get(pad.index) || {buttons: [], x: 0, y: 0};
      const now = {buttons: pad.buttons.map((b) => (typeof b === 'object' ? b.pressed : b > 0.5)), x: was.x, y: was.y};
      // (No destructuring in these loops' heads: the build's minifier loses it.)
      for (const entry of kPadButtons)
        if (now.buttons[entry[0]] && !was.buttons[entry[0]]) c.press(entry[1], entry[1]);
      for (const stick of kStick) {
        const axis = stick[0], minus = stick[1], plus = stick[2];
        const value = pad.axes[axis === 'x' ? 0 : 1] || 0;
        if (Math.abs(value) < kCentred) now[axis] = 0;
        const pushed = value >= kPushed ? 1 : value <= -kPushed ? -1 : 0;
        if (pushed && pushed !== now[axis]) {
          now[axis] = pushed;
          c.press(pushed > 0 ? plus : minus, pushed > 0 ? plus : minus);
        }
      }
      held.set(pad.index, now);
    }
    for (const index of held.keys())
      if (!pads.some((pad) => pad && pad.index === index && pad.connected !== false)) held.delete(index);
    polling = any;
    if (any) requestAnimationFrame(readPads);
  };
  const startPads = function () {
    if (polling) return;
    polling = true;
    requestAnimationFrame(readPads);
  };
  window.addEventListener('gamepadconnected', startPads);
  startPads();  // one already connected
  window.addEventListener('gamepaddisconnected', function (event) {
    held.delete(event.gamepad.index);
  });
  return c;
})();
