// The page's half of the web back end: key events queued for the game, a clock that stops while
// the tab is hidden, the wait that hands control back to the browser, the canvas, the speaker and
// the score folder kept in IndexedDB.
// SPDX-License-Identifier: GPL-2.0-or-later
Module.vantorisk = (function () {
  const v = {
    keys: [],
    wake: null,
    hiddenSince: null,
    hiddenTotal: 0,
    resized: true,
    audio: null,
    oscillator: null,
    frames: 0,
    firstFrameAt: 0,
    forever: false,  // the game waits for a key and for nothing else
    ended: '',
    shots: 0,
    storageError: '',
    printScreenDown: false,
    oneToOne: /[?&]scale=1(&|$)/.test(location.search),
    muted: false,
    tapIsKey: true,  // a tap on the picture is a key until the run's first press: the title's
    typing: null,    // the text field that brings up a phone's keyboard (controls.js)
    // How the picture fills the page (FitRule): 0 sharp, 1 whole multiples only, 2 smooth.
    fitRule: /[?&]integer=1(&|$)/.test(location.search) ? 1 : /[?&]smooth=1(&|$)/.test(location.search) ? 2 : 0,
    woken: false,  // a key or a change came while no wait was listening
  };

  // Milliseconds of play: time in a hidden tab does not count, so the game picks up where it was.
  v.now = function () {
    const t = performance.now();
    return t - v.hiddenTotal - (v.hiddenSince === null ? 0 : t - v.hiddenSince);
  };

  // Runs `then` once the browser has looked at its other tasks, without a timer's delay.
  const channel = new MessageChannel();
  let soonQueue = [];
  channel.port1.onmessage = function () {
    const due = soonQueue;
    soonQueue = [];
    for (const then of due) then();
  };
  v.soon = function (then) {
    soonQueue.push(then);
    channel.port2.postMessage(0);
  };

  // Runs `then` after `delay` milliseconds, fractions kept, where the browser's scheduler can.
  const delayedTask = window.scheduler && typeof window.scheduler.postTask === 'function'
    ? (then, delay) => window.scheduler.postTask(then, { delay: delay, priority: 'user-blocking' }) : null;

  v.wakeUp = function () {
    const wake = v.wake;
    v.wake = null;
    if (wake) wake();
    else v.woken = true;
  };

  // Resolves at the first key, resize or visibility change, or at `deadline` on the clock of
  // v.now() (never when it is infinite). The screens still queued for the display are shown first.
  // `keyOnly`: the game waits for a key and nothing else, though a cursor's blink sets a deadline.
  v.wait = function (deadline, keyOnly = deadline === Infinity) {
    v.woken = false;
    return Module.vantoriskPicture.drained().then(function () {
      return new Promise(function (resolve) {
        let timer = 0, over = false;
        v.forever = keyOnly;
        v.wake = function () {
          clearTimeout(timer);
          over = true;  // a message still on its way finds the wait over
          v.forever = false;
          resolve();
        };
        // The deadline, not the timer, ends the wait. The scheduler's delayed tasks keep fractions
        // of a millisecond and end within a tenth of one. Timers count whole milliseconds: where the
        // scheduler is missing, the timer is set for the time left rounded up, and under a millisecond
        // left (a timer that ended early), since one set from another waits at least 4 ms, the rest is
        // waited out through messages, which are not held back.
        const arm = function () {
          if (over) return;
          const left = deadline - v.now();
          if (left <= 0) v.wakeUp();
          else if (document.hidden) return;
          else if (delayedTask) delayedTask(arm, left);
          else if (left >= 1) timer = setTimeout(arm, Math.ceil(left));
          else v.soon(arm);
        };
        if (v.woken) v.wakeUp();
        else if (deadline !== Infinity) arm();
      });
    });
  };

  // Browsers let sound start only from a key or click.
  v.startAudio = function () {
    if (!v.audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        v.audio = new Context();
      } catch (e) {
        return;
      }
      if (!v.oscillator) v.audio.suspend();  // silent until the first tone: no audio work while idle
    }
  };

  // As loud as the window's square wave, which swings 5000 of 32768 either way (an RMS of 0.153):
  // the oscillator's band-limited square wave has an RMS of 0.84 at a gain of 1.
  const kLoudness = 5000 / 32768 / 0.8406;

  // The speaker's square wave into `context`, not yet started.
  v.toneNodes = function (context, frequency) {
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = frequency;
    gain.gain.value = kLoudness;
    oscillator.connect(gain);
    gain.connect(context.destination);
    return oscillator;
  };

  v.toneStop = function () {
    if (v.oscillator) {
      v.oscillator.onended = null;
      try {
        v.oscillator.stop();
      } catch (e) {}
      v.oscillator = null;
      if (v.audio) v.audio.suspend();
    }
  };

  // A square wave for `seconds`, replacing whatever still sounds.
  v.tone = function (frequency, seconds) {
    v.toneStop();
    if (!v.audio || document.hidden || v.muted) return;
    const oscillator = v.toneNodes(v.audio, frequency);
    v.audio.resume();
    const start = v.audio.currentTime;
    oscillator.start(start);
    oscillator.stop(start + seconds);
    oscillator.onended = function () {
      if (v.oscillator !== oscillator) return;
      v.oscillator = null;
      v.audio.suspend();
    };
    v.oscillator = oscillator;
    if (typeof window.vantoriskOnTone === 'function') window.vantoriskOnTone(oscillator, seconds);
  };

  Module.vantoriskPicture.onPainted = function (canvas) {
    if (++v.frames === 1) {
      v.firstFrameAt = performance.now();
      // What can wait for the game to be up waits: the controls' stored settings, and keeping the
      // page's files for playing without the network (sw.js), which fetches them again.
      if (v.afterFirstFrame) v.afterFirstFrame();
      if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(function () {});
    }
    if (typeof window.vantoriskOnFrame === 'function') window.vantoriskOnFrame(canvas, v.frames);
  };

  // Hands `blob` to the browser as a download named `name`.
  v.saveFile = function (blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () {
      URL.revokeObjectURL(link.href);
    }, 10000);
  };

  v.download = function (bytes) {
    v.saveFile(new Blob([bytes], {type: 'image/png'}), 'screenshot-' + String(++v.shots).padStart(4, '0') + '.png');
  };

  // Full screen through the page, so that the picture refits and, where the browser lets a page
  // hold it (keyboard lock), Escape stays the game's rather than leaving full screen.
  v.fullscreen = function () {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen({navigationUI: 'hide'}).catch(function (error) {
        if (v.setNotice) v.setNotice('Full screen is not allowed here: ' + error.message);
      });
    }
  };
  document.addEventListener('fullscreenchange', function () {
    const keyboard = navigator.keyboard;
    if (keyboard && keyboard.lock) {
      if (document.fullscreenElement) keyboard.lock(['Escape']).catch(function () {});
      else keyboard.unlock();
    }
    if (v.onFullscreen) v.onFullscreen(!!document.fullscreenElement);
    v.resized = true;
    v.wakeUp();
  });

  // Queues a key for the game: from the keyboard, the touch controls or the text field.
  v.queue = function (event, code) {
    v.tapIsKey = false;
    v.keys.push({
      code: code,
      key: event.key || '',
      shift: event.shiftKey,
      ctrl: event.ctrlKey,
      alt: event.altKey,
      numLock: !!(event.getModifierState && event.getModifierState('NumLock')),
      repeat: !!event.repeat,
    });
    v.wakeUp();
  };
  const queue = v.queue;

  // The browser's own keys, which the game reads none of: reload, full screen, the address bar,
  // new, closing and next tab.
  // Tab and Shift+Tab move between the picture and the page's buttons, whose Enter and Space are theirs.
  v.browserKey = function (event) {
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
    if (v.browserKey(event)) return;
    // In the text field a character or a deletion arrives as the field's edit (controls.js); Escape
    // empties the field as it does the game's line; the other keys are the game's here too.
    if (event.target === v.typing) {
      if (event.key.length === 1 || ['Unidentified', 'Process', 'Backspace', 'Delete'].includes(event.key) ||
          event.isComposing)
        return;
      if (event.key === 'Escape') v.clearTyping();
    }
    v.startAudio();
    if (v.onKey && v.onKey(event)) return event.preventDefault();
    event.preventDefault();  // every other key is the game's
    // Departure: F11 is full screen through the page, not the browser's own, so that the picture
    // refits and Escape can stay the game's; the game itself never saw F11 here.
    if (event.code === 'F11' && !event.ctrlKey && !event.altKey && !event.metaKey) {
      if (!event.repeat) v.fullscreen();
      return;
    }
    if (event.code === 'PrintScreen') v.printScreenDown = true;
    queue(event, event.code);
  });
  // Some systems give the page only the release of PrintScreen.
  window.addEventListener('keyup', function (event) {
    if (event.code !== 'PrintScreen') return;
    event.preventDefault();
    if (!v.printScreenDown) queue(event, 'PrintScreen');
    v.printScreenDown = false;
  });
  window.addEventListener('resize', function () {
    v.resized = true;
    v.wakeUp();
  });
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      if (v.hiddenSince === null) v.hiddenSince = performance.now();  // a second 'hidden' keeps the first's time
      v.toneStop();
    } else if (v.hiddenSince !== null) {
      v.hiddenTotal += performance.now() - v.hiddenSince;
      v.hiddenSince = null;
    }
    v.wakeUp();
  });

  // The score folder lives in IndexedDB: loaded before the game starts (store.js, which passes over
  // whatever else the store holds), saved by each file flush.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/vantorisk');
    FS.mount(IDBFS, {}, '/vantorisk');
    addRunDependency('vantorisk-scores');
    Module.vantoriskStore.load('/vantorisk', function (why) {
      v.storageError = why;
      removeRunDependency('vantorisk-scores');
    });
  });
  return v;
})();
