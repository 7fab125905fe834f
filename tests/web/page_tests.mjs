// The page as a player meets it, in headless Chromium: touch keys and the phone's keyboard, a new
// run after the farewell, the browser's own keys, the sound switch, the offline reload, and the
// session journal shared with the runner and the window.
// SPDX-License-Identifier: GPL-2.0-or-later
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { expect, expectScreen, openPage, pageScores, replayScreen, servePage, sleep, typeTokens, waitForFrames } from './browser.mjs';

const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const kPhoneLandscape = { ...kPhone, width: 844, height: 390 };

// The touch key for a runner token.
const kTouchKeys = {
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Esc: 'Escape', Enter: 'Enter',
  1: 'Digit1', 2: 'Digit2', 3: 'Digit3', 4: 'Digit4',
};

async function centreOf(page, selector) {
  const box = await page.evaluate((selector) => {
    const element = document.querySelector(selector);
    if (!element) return null;
    const r = element.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, visible: r.width > 0 && r.height > 0 };
  }, selector);
  if (!box || !box.visible) throw new Error(`nothing to tap at ${selector}`);
  return box;
}

async function tap(page, selector) {
  const { x, y } = await centreOf(page, selector);
  await page.touchscreen.tap(x, y);
  await sleep(80);
}

// Taps the touch keys for runner tokens ('picture' taps the picture).
async function tapTokens(page, tokens) {
  for (const token of tokens.split(/\s+/).filter(Boolean)) {
    if (token === 'picture') await tap(page, '#game');
    else if (kTouchKeys[token]) await tap(page, `.pad button[data-code="${kTouchKeys[token]}"]`);
    else throw new Error(`no touch key for '${token}'`);
  }
}

// Several keys in one task, as fast as a player's burst: none reaches the game before the last is queued.
function burst(page, keys) {
  return page.evaluate((keys) => {
    for (const [code, key] of keys) window.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true }));
  }, keys);
}
const arrows = (name, n) => Array.from({ length: n }, () => [`Arrow${name}`, `Arrow${name}`]);

const notice = (page) => page.evaluate(() => document.getElementById('notice').textContent);
const journal = (page) => page.evaluate(() => {
  try {
    return FS.readFile(Module.vantoriskJournal.journalPath, { encoding: 'utf8' });
  } catch (e) {
    return '';
  }
});
const pressLines = (text) => text.split('\n').filter((line) => line.startsWith('at:'));

async function waitForNotice(page, pattern, timeout = 10000) {
  const deadline = Date.now() + timeout;
  let text;
  do {
    text = await notice(page);
    if (pattern.test(text)) return text;
    await sleep(100);
  } while (Date.now() < deadline);
  return text;
}

// Keeps a copy of the next frame the page shows as window.vantoriskFirstFrame (what expectScreen's
// 'first' compares).
const catchNextFrame = (page) => page.evaluate(() => {
  window.vantoriskFirstFrame = null;
  const hook = window.vantoriskOnFrame;
  window.vantoriskOnFrame = (canvas, number) => {
    window.vantoriskOnFrame = hook;
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    copy.getContext('2d').drawImage(canvas, 0, 0);
    window.vantoriskFirstFrame = copy;
    hook(canvas, number);
  };
});

// Downloads land in a folder of their own; resolves the path of the file once it is whole.
async function allowDownloads(browser, context) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorisk-downloads-'));
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, browserContextId: context.id });
  return {
    folder,
    async next(timeout = 5000) {
      const deadline = Date.now() + timeout;
      for (;;) {
        const done = fs.readdirSync(folder).filter((name) => !name.endsWith('.crdownload'));
        if (done.length) {
          await sleep(200);
          return path.join(folder, done[0]);
        }
        if (Date.now() > deadline) return null;
        await sleep(100);
      }
    },
  };
}

// A hash of each frame the page shows (its red, green and blue bytes), kept in window.vantoriskFrameHashes.
function hashFrames(page) {
  return page.evaluateOnNewDocument(() => {
    // Each screen the program presents, without the name prompt's cursor, which the page draws over it
    // and the runner's frames never hold.
    window.vantoriskFrameHashes = [];
    window.vantoriskOnPresent = (rgba, width, height) => {
      window.vantoriskFrameHashes.push(`${width}x${height}:${window.vantoriskHash(rgba)}`);
    };
  });
}

// The same hashes of PNG files, decoded in the page.
async function hashPngs(page, files) {
  const hashes = [];
  for (let i = 0; i < files.length; i += 50) {
    const batch = files.slice(i, i + 50).map((file) => fs.readFileSync(file).toString('base64'));
    hashes.push(...await page.evaluate(async (batch) => {
      const out = [];
      for (const b64 of batch) {
        const image = await window.vantoriskReadPng(b64);
        out.push(`${image.width}x${image.height}:${window.vantoriskHash(image.data)}`);
      }
      return out;
    }, batch));
  }
  return hashes;
}

// The first of `shown` that is not found among `presented` in order, or -1. On a real clock a step
// whose time has already run out draws without being shown on its own (as in the window), so the page
// may show fewer of the runner's frames, never others or in another order.
function notInOrder(shown, presented) {
  let at = 0;
  for (let i = 0; i < shown.length; ++i) {
    const found = presented.indexOf(shown[i], at);
    if (found < 0) return i;
    at = found + 1;
  }
  return -1;
}

// The runner's replay of a session file: its frames as PNGs, its last screen and its score file.
function replaySession(replay, keysFile) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorisk-session-'));
  const frames = path.join(folder, 'frames');
  const data = path.join(folder, 'data');
  fs.mkdirSync(data);
  const out = execFileSync(replay, ['--data-dir', data, '--frames', frames, '--keys-file', keysFile], { encoding: 'utf8' });
  const files = fs.readdirSync(frames).sort().map((name) => path.join(frames, name));
  return {
    ended: out.trim().split('\n').pop(), frames: files, last: fs.readFileSync(files[files.length - 1]).toString('base64'),
    scores: fs.existsSync(path.join(data, 'scores.dat')) ? fs.readFileSync(path.join(data, 'scores.dat')) : Buffer.alloc(0),
    remove: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
}

export function pageTests({ replay, pageFolder }) {
  return {
    // The page names its version, links its licence and serves the source of the commit it was built from.
    async licenceAndSourceAreLinked(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      const version = execFileSync(replay, ['--version'], { encoding: 'utf8' }).trim().split(' ')[1];
      const links = await page.evaluate(async () => Promise.all([...document.querySelectorAll('#about a')].map(async (a) => {
        const response = await fetch(a.href);
        const bytes = new Uint8Array(await response.arrayBuffer());
        return { rel: a.rel, href: a.getAttribute('href'), status: response.status, size: bytes.length,
          head: new TextDecoder().decode(bytes.slice(0, 200)), gzip: bytes[0] === 0x1f && bytes[1] === 0x8b };
      })));
      const about = await page.$eval('#about', (element) => element.textContent.replace(/\s+/g, ' '));
      expect(about.includes(`VANTORISK II ${version}`), `the page says "${about}", not version ${version}`);
      const licence = links.find((link) => link.rel === 'license');
      expect(licence && licence.status === 200 && /GNU GENERAL PUBLIC LICENSE\s+Version 2/.test(licence.head),
        `the licence link gives ${JSON.stringify(licence)}`);
      const archive = `vantorisk-${version}-src.tar.gz`;
      const source = links.find((link) => link.href === archive);
      const built = fs.readFileSync(path.join(pageFolder, archive));
      expect(source && source.status === 200 && source.gzip && source.size === built.length,
        `the source link gives ${JSON.stringify(source)}, not the build's ${archive} of ${built.length} bytes`);
      await context.close();
    },

    // On a phone the keys are beside or below the picture, sized for thumbs, in either orientation;
    // without touch there are none.
    async touchKeysFitAPhoneEitherWay(browser, url) {
      const context = await browser.createBrowserContext();
      for (const [name, viewport] of [['portrait', kPhone], ['landscape', kPhoneLandscape], ['desktop', null]]) {
        const page = await openPage(context, url.replace('?scale=1', ''), {
          beforeLoad: (page) => page.setViewport(viewport || { width: 1366, height: 657 }),
        });
        await waitForFrames(page);
        await sleep(300);
        const layout = await page.evaluate(() => {
          const rect = (element) => element.getBoundingClientRect().toJSON();
          return {
            touch: document.body.classList.contains('touch'),
            game: rect(document.getElementById('game')),
            keys: [...document.querySelectorAll('.pad button')].map((b) => ({ code: b.dataset.code, ...rect(b) })),
            page: { width: innerWidth, height: innerHeight },
          };
        });
        if (!viewport) {
          expect(!layout.touch && layout.keys.every((k) => k.width === 0),
            'a screen without touch shows the touch keys');
          await page.close();
          continue;
        }
        const codes = layout.keys.map((k) => k.code).sort().join(' ');
        expect(codes === 'ArrowDown ArrowLeft ArrowRight ArrowUp Digit1 Digit2 Digit3 Digit4 Enter Escape',
          `${name}: the touch keys are ${codes}`);
        for (const k of layout.keys) {
          const where = `${name}: the key ${k.code} at ${Math.round(k.left)}, ${Math.round(k.top)}, ${Math.round(k.width)} x ${Math.round(k.height)}`;
          expect(k.width >= 44 && k.height >= 44, `${where} is smaller than a thumb (44 CSS pixels)`);
          expect(k.left >= 0 && k.top >= 0 && k.right <= layout.page.width && k.bottom <= layout.page.height, `${where} is off the screen`);
          const g = layout.game;
          expect(k.right <= g.left || k.left >= g.right || k.bottom <= g.top || k.top >= g.bottom,
            `${where} lies on the picture's box`);
        }
        // The picture's box is the page's width in portrait and most of its height in landscape.
        const side = name === 'portrait' ? layout.game.width / layout.page.width : layout.game.height / layout.page.height;
        expect(side >= 0.9, `${name}: the picture's box takes ${(100 * side).toFixed(0)} % of the page's limiting side`);
        await page.screenshot({ path: `web-phone-${name}.png` });
        await page.close();
      }
      await context.close();
    },

    // A whole game by taps: the picture at the title, the keys, a name typed on the phone's keyboard
    // (Backspace and Enter included) and listed as the runner lists it; after the farewell a tap
    // starts again with the score kept.
    async touchPlaysAWholeGame(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url, { beforeLoad: (page) => page.setViewport(kPhone) });
      await waitForFrames(page);
      let tokens = '';
      const step = async (taps, runnerTokens, name) => {
        await tapTokens(page, taps);
        tokens += ' ' + runnerTokens;
        await expectScreen(page, name, replayScreen(replay, tokens));
      };
      await step('picture', 'Enter', 'touch-menu');
      await tapTokens(page, 'picture');  // past the title a tap on the picture is no key
      await step('1 Left Down Left', '1 Left Down Left', 'touch-bomb');
      await step('Esc', 'Esc', 'touch-name-prompt');
      const field = await page.waitForFunction(() => document.body.classList.contains('typing'), { timeout: 3000 })
        .then(() => true, () => false);
      expect(field, 'at the name prompt the page shows no text field for the phone\'s keyboard');
      expect(await page.evaluate(() => document.activeElement && document.activeElement.id) === 'typing',
        'at the name prompt the text field does not have the focus');
      await tap(page, '#typing');
      for (const character of 'Anx') await page.keyboard.sendCharacter(character);
      await page.evaluate(() => document.execCommand('delete'));  // the phone keyboard's delete: no key, an edit
      await page.keyboard.sendCharacter('n');
      await page.keyboard.sendCharacter('\u00e9');
      tokens += ' A n x Backspace n Code:130';
      await expectScreen(page, 'touch-name-typed', replayScreen(replay, tokens));
      await page.keyboard.press('Enter');
      tokens += ' Enter';
      await sleep(300);
      expect(await page.evaluate(() => !document.body.classList.contains('typing')),
        'the text field stays after the name prompt');
      await step('2', '2', 'touch-list');
      await step('Enter', 'Enter', 'touch-menu-again');
      await step('4', '4', 'touch-farewell');
      const saved = replayScreen(replay, tokens);
      expect(/tap/.test(await waitForNotice(page, /tap/)), 'after the farewell the page does not say a tap starts again');
      await catchNextFrame(page);
      await tapTokens(page, 'picture');
      await expectScreen(page, 'touch-title-again', replayScreen(replay, ''), { which: 'first' });
      await tapTokens(page, 'picture 2');
      await expectScreen(page, 'touch-list-after-restart', replayScreen(replay, 'Enter 2', saved.folder));
      expect(page.errors.length === 0, `the page threw: ${page.errors.join('; ')}`);
      await context.close();
    },

    // After the farewell a key starts the program again from the title (that key is no press of the
    // new run) and the scores are kept; the browser's own keys reach the browser, every other key the game.
    async farewellStartsAgainAndBrowserKeysStayTheBrowsers(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      await waitForFrames(page);
      await typeTokens(page, 'x');
      const keys = [
        ['F5', 'F5', false], ['KeyR', 'r', true], ['F11', 'F11', false], ['KeyL', 'l', true], ['KeyT', 't', true],
        ['KeyW', 'w', true], ['Tab', 'Tab', true], ['F1', 'F1', false], ['KeyA', 'a', true],
      ];
      const given = await page.evaluate((keys) => keys.map(([code, key, ctrlKey]) => {
        const before = Module.vantoriskControls.keys.length;
        const event = new KeyboardEvent('keydown', { code, key, ctrlKey, bubbles: true, cancelable: true });
        window.dispatchEvent(event);
        return { key: (ctrlKey ? 'Ctrl+' : '') + key, prevented: event.defaultPrevented, queued: Module.vantoriskControls.keys.length > before };
      }), keys);
      for (const { key, prevented, queued } of given) {
        const browsers = !['F1', 'Ctrl+a'].includes(key);
        if (key === 'F11') {  // the page's own full screen: kept from the browser, no key to the game
          expect(prevented && !queued, `F11 ${prevented ? 'was' : 'was not'} kept from the browser and ${queued ? 'went' : 'did not go'} to the game`);
          continue;
        }
        expect(prevented === !browsers && queued === !browsers,
          `${key} ${prevented ? 'was' : 'was not'} kept from the browser and ${queued ? 'went' : 'did not go'} to the game`);
      }
      let tokens = 'x F1 Ctrl+A';
      await expectScreen(page, 'after-browser-keys', replayScreen(replay, tokens));
      await typeTokens(page, '1 Esc Z e d Enter 4');
      tokens += ' 1 Esc Z e d Enter 4';
      const farewell = replayScreen(replay, tokens);
      await expectScreen(page, 'farewell-before-restart', farewell);
      await page.waitForFunction(() => Module.vantorisk.ended === 'farewell', { timeout: 5000 });
      const said = await waitForNotice(page, /key or a tap starts again/);
      expect(said === 'A key or a tap starts again', `after the farewell the line says '${said}'`);
      const place = await page.evaluate(() => [document.getElementById('notice').getBoundingClientRect().top,
        document.getElementById('screen').getBoundingClientRect().bottom]);
      expect(place[0] >= place[1], `the line is not below the picture (${place[0]} above ${place[1]})`);
      await catchNextFrame(page);
      await typeTokens(page, 'x');
      await expectScreen(page, 'title-after-farewell', replayScreen(replay, ''), { which: 'first' });
      await sleep(300);
      expect(pressLines(await journal(page)).length === 0, 'the key that started again reached the new run');
      expect(await notice(page) === '', 'the line still speaks of starting again');
      await typeTokens(page, 'x 2');
      await expectScreen(page, 'list-after-restart', replayScreen(replay, 'x 2', farewell.folder));
      await context.close();
    },

    // The beep is as loud as the window's (a square wave swinging 5000 of 32768); the sound switch
    // silences it, is no key to the game, and is remembered across visits.
    async soundSwitchIsRememberedAndTheBeepIsAsLoudAsTheWindows(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      await waitForFrames(page);
      const rms = await page.evaluate(async () => {
        const context = new OfflineAudioContext(1, 12000, 48000);
        Module.vantoriskSound.toneNodes(context, 800).start(0);
        const samples = (await context.startRendering()).getChannelData(0);
        let sum = 0;
        for (const s of samples) sum += s * s;
        return Math.sqrt(sum / samples.length);
      });
      const windows = 5000 / 32768;
      expect(Math.abs(rms / windows - 1) < 0.03, `the beep's RMS is ${rms.toFixed(4)}, the window's ${windows.toFixed(4)}`);
      const bomb = replayScreen(replay, 'x 5 1 Left Down Left');
      const play = async (page, expected) => {
        await page.evaluate(() => {
          window.vantoriskTones = [];
          window.vantoriskOnTone = (oscillator, seconds) => window.vantoriskTones.push({ frequency: oscillator.frequency.value, seconds });
        });
        await typeTokens(page, 'x');
        const muted = await page.evaluate(() => document.getElementById('mute').getAttribute('aria-pressed'));
        await typeTokens(page, '5 1 Left Down Left');
        await expectScreen(page, 'bomb-' + expected, bomb);
        const tones = await page.evaluate(() => window.vantoriskTones);
        return { muted, tones: tones.length };
      };
      await typeTokens(page, 'x');
      await page.click('#mute');
      await sleep(100);
      await expectScreen(page, 'menu-after-mute', replayScreen(replay, 'x'));
      expect(pressLines(await journal(page)).length === 1, 'the sound switch gave the game a press');
      for (const [muted, tones] of [['true', 0], ['false', 1]]) {
        await page.reload({ waitUntil: 'load' });
        await waitForFrames(page);
        const heard = await play(page, muted === 'true' ? 'muted' : 'sounding');
        expect(heard.muted === muted, `after a reload the switch shows ${heard.muted === 'true' ? 'muted' : 'sounding'}`);
        expect(heard.tones === tones, `${muted === 'true' ? 'muted' : 'sounding'}, the bomb gave ${heard.tones} tones`);
        await page.click('#mute');
      }
      await context.close();
    },

    // The page installs (a manifest with the walker's icons) and, once loaded, plays with the
    // network off: a score saved offline is listed online; a new build takes over on the next load.
    async offlineReloadPlaysAndANewVersionTakesOver(browser) {
      const overrides = {};
      const server = await servePage(pageFolder, overrides);
      const url = server.url + '?scale=1';
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      await waitForFrames(page);
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 5000 });
      const cdp = await page.createCDPSession();
      const manifest = await cdp.send('Page.getAppManifest');
      expect(manifest.errors.length === 0, `the manifest has errors: ${JSON.stringify(manifest.errors)}`);
      const data = JSON.parse(manifest.data);
      expect(data.name === 'VANTORISK II' && data.display === 'standalone' && data.orientation === 'landscape',
        `the manifest says ${manifest.data}`);
      const icons = await page.evaluate(async (icons) => Promise.all(icons.map(async (icon) => {
        const image = new Image();
        image.src = icon.src;
        await image.decode();
        return `${image.width}x${image.height}` === icon.sizes;
      })), data.icons);
      expect(icons.length >= 2 && icons.every(Boolean), `the manifest's icons are not their sizes: ${JSON.stringify(data.icons)}`);

      await page.setOfflineMode(true);
      const served = server.requests.length;
      await page.reload({ waitUntil: 'load' });
      const loaded = await waitForFrames(page).then(() => true, () => false);
      expect(loaded, `offline the page showed no title (it asked the server for ${server.requests.slice(served).join(', ') || 'nothing'})`);
      const save = 'x 1 Esc O f f Enter';
      const saved = replayScreen(replay, save);
      await typeTokens(page, save);
      await expectScreen(page, 'saved-offline', saved);
      expect(server.requests.length === served, `offline the page asked the server for ${server.requests.slice(served).join(', ')}`);
      await page.setOfflineMode(false);
      await page.reload({ waitUntil: 'load' });
      await waitForFrames(page);
      await typeTokens(page, 'x 2');
      await expectScreen(page, 'listed-online', replayScreen(replay, 'x 2', saved.folder));

      // A new build: another version in the worker, another page. The load that finds it still
      // shows the old page; the next one the new.
      const worker = fs.readFileSync(path.join(pageFolder, 'sw.js'), 'utf8');
      overrides['sw.js'] = worker.replace(/const kVersion = '[^']*'/, "const kVersion = 'next'");
      overrides['index.html'] = fs.readFileSync(path.join(pageFolder, 'index.html'), 'utf8')
        .replace('<head>', '<head><meta name="vantorisk-build" content="next">');
      expect(overrides['sw.js'] !== worker, 'the service worker has no version to change');
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(async () => (await caches.keys()).join() === 'vantorisk-next', { timeout: 10000 })
        .catch(() => {});
      const caches = await page.evaluate(async () => caches.keys());
      expect(caches.join() === 'vantorisk-next', `after the new version's load the caches are ${caches.join(', ')}`);
      await page.reload({ waitUntil: 'load' });
      await waitForFrames(page);
      const build = await page.evaluate(() => (document.querySelector('meta[name="vantorisk-build"]') || {}).content);
      expect(build === 'next', 'the load after a new version was found is still the old page');
      await context.close();
      server.close();
    },

    // A session played in the page (bursts typed ahead, a teleport, a bomb, a name) is kept in
    // storage and downloads as a journal the runner replays to the same screens in order, the same
    // last screen and the same score file; picked on the page it plays back to that screen again,
    // without touching the player's scores.
    async sessionReplaysInTheRunnerAndPlaysBack(browser, url) {
      const context = await browser.createBrowserContext();
      const downloads = await allowDownloads(browser, context);
      const page = await openPage(context, url, { beforeLoad: hashFrames });
      await waitForFrames(page);
      await sleep(700);
      await burst(page, [['KeyX', 'x'], ['Digit1', '1'], ['ArrowDown', 'ArrowDown']]);
      await sleep(300);
      await typeTokens(page, 'gap:0.1 Down Down Down Down Down Down Down Down Left Left Left');
      await sleep(700);  // the teleport's message
      await burst(page, [...arrows('Left', 7), ...arrows('Up', 2), ...arrows('Left', 2)]);
      await sleep(500);
      await burst(page, [...arrows('Left', 5), ...arrows('Down', 1)]);  // onto a bomb, a Down typed ahead of its wait
      await sleep(500);
      await typeTokens(page, 'Esc Z o');
      await burst(page, [['KeyE', '\u00eb']]);
      await typeTokens(page, 'Enter 2 x 4');
      await page.waitForFunction(() => Module.vantorisk.ended === 'farewell', { timeout: 10000 });
      await page.click('#download');
      const file = await downloads.next();
      expect(file && /^vantorisk-\d{8}-\d{6}\.keys$/.test(path.basename(file)), `the download is ${file}`);
      const text = fs.readFileSync(file, 'utf8');
      const stored = await page.evaluate(() => Module.vantoriskJournal.storedSessions());
      expect(stored.length === 1 && stored[0].text === text, 'the browser\'s storage does not keep the downloaded session');
      const runner = replaySession(replay, file);
      try {
        expect(runner.ended === 'ended: farewell', `the runner's replay ${runner.ended}`);
        const transcript = execFileSync(replay, ['--data-dir', fs.mkdtempSync(path.join(os.tmpdir(), 'vantorisk-t-')),
          '--transcript', '--keys-file', file], { encoding: 'latin1' });
        for (const shown of ['Teleport!!!', 'You lose one live!!!', 'HIGHSCORES'])
          expect(transcript.includes(shown), `the session never showed '${shown}'`);
        const shownHashes = await page.evaluate(() => window.vantoriskFrameHashes);
        const replayedHashes = await hashPngs(page, runner.frames);
        const lost = notInOrder(shownHashes, replayedHashes);
        expect(lost < 0, `the page's frame ${lost + 1} of ${shownHashes.length} is not among the runner's ` +
          `${replayedHashes.length} frames in order`);
        await expectScreen(page, 'session-last-screen', { png: runner.last }, { timeout: 0 });
        const scores = await pageScores(page);
        expect(scores.equals(runner.scores), `the page's score file holds ${JSON.stringify(scores.toString('latin1'))}, ` +
          `the runner's ${JSON.stringify(runner.scores.toString('latin1'))}`);

        // Picked on the page while it waits after the farewell: the file plays from the title.
        await catchNextFrame(page);
        const playedFrom = await page.evaluate(() => window.vantoriskFrameHashes.length);
        const picker = await page.$('#pick-file');
        await picker.uploadFile(file);
        await expectScreen(page, 'playback-title', replayScreen(replay, ''), { which: 'first' });
        expect(/^Playing back vantorisk-/.test(await notice(page)), `during the playback the line says '${await notice(page)}'`);
        const over = await waitForNotice(page, /has been played back/, 30000);
        expect(/has been played back/.test(over), `after the playback the line says '${over}'`);
        await expectScreen(page, 'playback-last-screen', { png: runner.last });
        const played = (await page.evaluate(() => window.vantoriskFrameHashes)).slice(playedFrom);
        const playLost = notInOrder(played, replayedHashes);
        expect(playLost < 0, `the playback's frame ${playLost + 1} of ${played.length} is not among the runner's ` +
          `${replayedHashes.length} frames in order`);
        const after = await pageScores(page);
        expect(after.equals(runner.scores), 'the playback changed the player\'s own score file');
        expect((await page.evaluate(() => Module.vantoriskJournal.storedSessions())).length === 1, 'the playback was kept as a session');
      } finally {
        runner.remove();
        fs.rmSync(downloads.folder, { recursive: true, force: true });
      }
      await context.close();
    },

    // A file that is no session, picked or dropped in the middle of a game, is named on the line and
    // the game plays on, still recorded.
    async aFileThatIsNoSessionLosesNothing(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      await waitForFrames(page);
      await typeTokens(page, 'x 1 Left');
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorisk-bad-'));
      try {
        const picker = await page.$('#pick-file');
        for (const [how, name, text, says] of [
          ['picked', 'bad.keys', 'at:5 x\nat:7 Bogus\n', /^Not a session file: line 2, column 6: unknown key token 'Bogus'/],
          ['picked', 'huge.keys', 'x '.repeat(600000), /^huge\.keys is over 1 MiB/],
          ['dropped', 'typo.keys', 'x 1 Lfet\n', /^Not a session file: line 1, column 5: unknown key token 'Lfet'/],
        ]) {
          await page.evaluate(() => Module.vantoriskControls.setNotice(''));
          if (how === 'picked') {
            fs.writeFileSync(path.join(folder, name), text);
            await picker.uploadFile(path.join(folder, name));
          } else {
            await page.evaluate((name, text) => {
              const files = new DataTransfer();
              files.items.add(new File([text], name));
              document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
            }, name, text);
          }
          const said = await waitForNotice(page, says, 5000);
          expect(says.test(said), `${name} ${how}, the line says '${said}'`);
        }
        await typeTokens(page, 'Down');
        await expectScreen(page, 'game-after-bad-files', replayScreen(replay, 'x 1 Left Down'));
        const presses = pressLines(await journal(page)).length;
        expect(presses === 4, `the session's journal holds ${presses} presses, not the 4 typed`);
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
      await context.close();
    },

    // A session recorded by the window (VANTORISK_DESKTOP_SESSION, from window_session_test.sh) plays
    // back on the page to the runner's last screen for it, the score list with its name.
    async windowSessionPlaysBackOnThePage(browser, url) {
      const file = process.env.VANTORISK_DESKTOP_SESSION;
      if (!file) return 'skipped: run by web.WindowSessionPlaysInThePage, which records one';
      const runner = replaySession(replay, file);
      try {
        const context = await browser.createBrowserContext();
        const page = await openPage(context, url);
        await waitForFrames(page);
        await (await page.$('#pick-file')).uploadFile(file);
        const over = await waitForNotice(page, /has been played back/, 60000);
        expect(/has been played back/.test(over), `after the playback the line says '${over}'`);
        await expectScreen(page, 'window-session-last-screen', { png: runner.last });
        await context.close();
      } finally {
        runner.remove();
      }
    },
  };
}
