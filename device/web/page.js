// The page's clock and waits: a clock that stops while the tab is hidden, the wait that hands control
// back to the browser until a key, a resize or its deadline, the run's ending, downloads and full
// screen, and the score folder read from IndexedDB as the program starts.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Module.vantorisk
// Called by the program (calls.txt): now, wait, resized, oneToOne, fitRule, download, fullscreen, ended.
// Called by the page's other scripts: wakeUp, saveFile, fullscreen.
// Read by the tests: now, forever, frames, ended, and window.vantoriskOnFrame(canvas, frames) if a test sets it.
Module.vantorisk = (function () {
  const v = {
    wake: null,
    hiddenSince: null,
    hiddenTotal: 0,
    resized: true,
    frames: 0,
    firstFrameAt: 0,
    forever: false,  // the game waits for a key and for nothing else
    ended: '',
    shots: 0,
    storageError: '',
    oneToOne: /[?&]scale=1(&|$)/.test(location.search),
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

  Module.vantoriskPicture.onPainted = function (canvas) {
    if (++v.frames === 1) {
      v.firstFrameAt = performance.now();
      // What can wait for the game to be up waits: the controls' stored settings, WebGL once the first
      // frame is shown, and keeping the page's files for playing without the network (sw.js), which
      // fetches them again.
      Module.vantoriskControls.afterFirstFrame();
      requestAnimationFrame(function () {
        setTimeout(Module.vantoriskPicture.tryWebGL);
      });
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
        Module.vantoriskControls.setNotice('Full screen is not allowed here: ' + error.message);
      });
    }
  };
  document.addEventListener('fullscreenchange', function () {
    const keyboard = navigator.keyboard;
    if (keyboard && keyboard.lock) {
      if (document.fullscreenElement) keyboard.lock(['Escape']).catch(function () {});
      else keyboard.unlock();
    }
    Module.vantoriskControls.onFullscreen(!!document.fullscreenElement);
    v.resized = true;
    v.wakeUp();
  });

  window.addEventListener('resize', function () {
    v.resized = true;
    v.wakeUp();
  });
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      if (v.hiddenSince === null) v.hiddenSince = performance.now();  // a second 'hidden' keeps the first's time
    } else if (v.hiddenSince !== null) {
      v.hiddenTotal += performance.now() - v.hiddenSince;
      v.hiddenSince = null;
    }
    v.wakeUp();
  });

  // The score folder lives in IndexedDB: its database opens as the page begins (index.html), and is read
  // once the module's script has run, while its code compiles (a database just made needs no read); the
  // game starts without waiting for the read (an open of a score file does; store.js, which passes over
  // whatever else the store holds); each file flush saves it.
  Module.preInit = Module.preInit || [];
  Module.preInit.push(function () {
    Module.vantoriskStore.prepare('/vantorisk');
  });
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/vantorisk');
    FS.mount(IDBFS, {}, '/vantorisk');
    Module.vantoriskStore.load('/vantorisk', function (why) {
      v.storageError = why;
    });
  });
  return v;
})();
