// The page's controls around the picture: the touch keys, the text field for a phone's keyboard,
// a tap on the picture at the title, the sound switch, and the line that says what comes next.
(function (v) {
  const byId = function (id) {
    return document.getElementById(id);
  };

  // The line below the picture: a notice in place of the keys' help while it has one.
  v.setNotice = function (text) {
    const notice = byId('notice');
    if (notice) notice.textContent = text;
  };

  // A key as the keyboard would give it, from a touch key or the text field.
  v.press = function (code, key) {
    document.body.classList.add('pressed');
    v.startAudio();
    if (v.onKey && v.onKey({code: code, key: key})) return;
    v.queue({code: code, key: key, shiftKey: false, ctrlKey: false, altKey: false}, code);
  };

  // The line's help for a tap at the title goes with the first key.
  window.addEventListener('keydown', function () {
    document.body.classList.add('pressed');
  });

  // Touch controls only where there is touch; a first touch shows them on a screen that hid it.
  const touch = navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
  const showTouch = function () {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    window.dispatchEvent(new Event('resize'));  // the picture's box has changed
  };
  if (touch) showTouch();
  window.addEventListener('touchstart', showTouch, {passive: true});

  for (const button of document.querySelectorAll('.pad button')) {
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();  // no focus change, no mouse events after it, no double-tap zoom
      button.classList.add('down');
      v.press(button.dataset.code, button.dataset.key || button.dataset.code);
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
  }

  // The picture: at the title a tap is a key (Enter), and after an ending it starts again.
  byId('game').addEventListener('pointerdown', function (event) {
    if (v.onKey && v.onKey({code: '', key: ''})) return;
    if (v.tapIsKey) v.press('Enter', 'Enter');
  });

  // The text field for the name prompt. It always holds one space, so that a Backspace has
  // something to delete even on keyboards that send no key for it: what is typed beyond the space
  // goes to the game character by character, a deleted space is a Backspace.
  const typing = byId('typing');
  v.typing = typing;
  const kRest = ' ';
  const rest = function () {
    typing.value = kRest;
    typing.setSelectionRange(1, 1);
  };
  typing.addEventListener('focus', rest);
  typing.addEventListener('input', function () {
    const value = typing.value;
    if (value.length < kRest.length || !value.startsWith(kRest)) {
      v.press('Backspace', 'Backspace');
    } else {
      for (const character of value.slice(kRest.length)) {
        if (character === '\n') v.press('Enter', 'Enter');
        else v.press('', character);
      }
    }
    rest();
  });
  // Shown while the game reads a typed line, and only on a touch screen (a keyboard types anyway).
  v.setTyping = function (on) {
    document.body.classList.toggle('typing', !!on);
    if (!document.body.classList.contains('touch')) return;
    if (on) {
      rest();
      typing.focus({preventScroll: true});
    } else if (document.activeElement === typing) {
      typing.blur();
      byId('screen').focus({preventScroll: true});
    }
    window.dispatchEvent(new Event('resize'));
  };

  // The sound switch, kept across visits. It is the page's, not the game's: no key changes.
  const mute = byId('mute');
  const showMuted = function () {
    mute.setAttribute('aria-pressed', v.muted ? 'true' : 'false');
    mute.textContent = v.muted ? 'Sound off' : 'Sound on';
  };
  showMuted();
  // Read once the first frame is up: a fresh profile's storage takes a while to open, and no sound
  // plays before the first key anyway.
  v.afterFirstFrame = function () {
    try {
      v.muted = localStorage.getItem('vantorisk.muted') === '1';
    } catch (e) {}
    showMuted();
  };
  mute.addEventListener('click', function () {
    v.muted = !v.muted;
    if (v.muted) v.toneStop();
    try {
      localStorage.setItem('vantorisk.muted', v.muted ? '1' : '0');
    } catch (e) {}
    showMuted();
    byId('screen').focus({preventScroll: true});
  });
})(Module.vantorisk);
