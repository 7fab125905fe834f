// The speaker: the program's square wave through Web Audio, silent in a hidden tab and while the page's
// sound switch is off; the audio starts at the first key or click, as browsers let it.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Module.vantoriskSound
// Called by the program (calls.txt): tone, toneStop.
// Called by the page's other scripts: start, toneStop, muted.
// Read by the tests: audio, toneNodes, and window.vantoriskOnTone(oscillator, seconds) if a test sets it.
Module.vantoriskSound = (function () {
  const s = {
    audio: null,
    oscillator: null,
    muted: false,  // the page's sound switch (controls.js)
  };

  // Browsers let sound start only from a key or click.
  s.start = function () {
    if (!s.audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        s.audio = new Context();
      } catch (e) {
        return;
      }
      if (!s.oscillator) s.audio.suspend();  // silent until the first tone: no audio work while idle
    }
  };

  // As loud as the window's square wave, which swings 5000 of 32768 either way (an RMS of 0.153):
  // the oscillator's band-limited square wave has an RMS of 0.84 at a gain of 1.
  const kLoudness = 5000 / 32768 / 0.8406;

  // The speaker's square wave into `context`, not yet started.
  s.toneNodes = function (context, frequency) {
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = frequency;
    gain.gain.value = kLoudness;
    oscillator.connect(gain);
    gain.connect(context.destination);
    return oscillator;
  };

  s.toneStop = function () {
    if (s.oscillator) {
      s.oscillator.onended = null;
      try {
        s.oscillator.stop();
      } catch (e) {}
      s.oscillator = null;
      if (s.audio) s.audio.suspend();
    }
  };

  // A square wave for `seconds`, replacing whatever still sounds.
  s.tone = function (frequency, seconds) {
    s.toneStop();
    if (!s.audio || document.hidden || s.muted) return;
    const oscillator = s.toneNodes(s.audio, frequency);
    s.audio.resume();
    const start = s.audio.currentTime;
    oscillator.start(start);
    oscillator.stop(start + seconds);
    oscillator.onended = function () {
      if (s.oscillator !== oscillator) return;
      s.oscillator = null;
      s.audio.suspend();
    };
    s.oscillator = oscillator;
    if (typeof window.vantoriskOnTone === 'function') window.vantoriskOnTone(oscillator, seconds);
  };

  document.addEventListener('visibilitychange', function () {
    if (document.hidden) s.toneStop();
  });
  return s;
})();
