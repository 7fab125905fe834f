// The page in headless Chromium: each screen read back from the canvas at its own size matches the
// runner's after the same keys, a saved score outlives a reload, a key typed ahead of the teleport
// message waits in the queue, two tabs saving at once keep both records, and a failing store, a failing
// write and a store over its quota give the failure table's message.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Usage: node browser_test.mjs PAGE_FOLDER NODE_MODULES_FOLDER PATH/TO/vantorisk-replay [TEST...]
//        node browser_test.mjs --list
// A TEST is a test's name, NAME@2d the same on the 2D canvas; without one, every test plays.
// --list prints every TEST, one a line, for the suite to check that it registers each.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  comparePngs, expect, expectScreen, launchBrowser, loadKeyNames, loadPuppeteer, Mismatch, openPage, promptState,
  replayFrames, replayScreen, servePage, setHidden, sideBySide, sleep, typeInFront, typeTokens, waitForFrames,
} from './browser.mjs';
import { deviceTests } from './device_tests.mjs';
import { a11yTests } from './a11y_tests.mjs';
import { pageTests } from './page_tests.mjs';
import { storeTests } from './store_tests.mjs';

const listing = process.argv[2] === '--list';
const [pageFolder, modulesFolder, replay, ...chosen] = process.argv.slice(2);
if (!replay && !listing) {
  console.error('usage: node browser_test.mjs PAGE_FOLDER NODE_MODULES_FOLDER PATH/TO/vantorisk-replay [TEST...]');
  process.exit(2);
}

// A screenshot of the page against the runner's `screens` (base64 PNGs): of the one nearest to
// it, how many pixels differ at the middle of their block in the picture, and the first of them.
async function pictureInScreenshot(page, screens, ratio) {
  const shot = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (screens, shotBase64, ratio) => {
    const read = window.vantoriskReadPng;
    const shot = await read(shotBase64);
    const box = document.getElementById('screen').getBoundingClientRect();
    const area = document.getElementById('game').getBoundingClientRect();
    const x0 = Math.round(box.left * ratio), y0 = Math.round(box.top * ratio);
    const pictureWidth = Math.round(box.width * ratio), pictureHeight = Math.round(box.height * ratio);
    let differing = Infinity, first = '', closest = 0;
    for (const [number, b64] of screens.entries()) {
      const screen = await read(b64);
      let count = 0, why = '';
      for (let y = 0; y < screen.height; ++y)
        for (let x = 0; x < screen.width; ++x) {
          const cx = x0 + Math.floor((x + 0.5) * pictureWidth / screen.width);
          const cy = y0 + Math.floor((y + 0.5) * pictureHeight / screen.height);
          const s = 4 * (y * screen.width + x), c = 4 * (cy * shot.width + cx);
          if (screen.data[s] !== shot.data[c] || screen.data[s + 1] !== shot.data[c + 1] || screen.data[s + 2] !== shot.data[c + 2]) {
            if (!count++) why = `screen pixel ${x},${y} is ${screen.data.slice(s, s + 3)} but ${shot.data.slice(c, c + 3)} at ${cx},${cy}`;
          }
        }
      if (count < differing) [differing, first, closest] = [count, why, number + 1];
    }
    return { closest, kind: Module.vantoriskPicture.kind, cssWidth: box.width, cssHeight: box.height, left: box.left - area.left,
      top: box.top - area.top, areaWidth: area.width, areaHeight: area.height, differing, first };
  }, screens, shot, ratio);
}

// The page on the 2D canvas, for the cases that check the store with many tabs at once.
const kDrawn2d = { canvas: '2d' };

const tests = {
  // The window test's steps, the title's first frame before them and the farewell after them.
  async screensMatchTheRunner(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url);
    await waitForFrames(page);
    expect(await page.evaluate(() => document.title) === 'VANTORISK II', 'the page is not titled VANTORISK II');
    expect(await page.evaluate(() => document.activeElement && document.activeElement.id) === 'screen',
      'the game does not have the focus on load');
    await expectScreen(page, 'title', replayScreen(replay, ''), { which: 'first', timeout: 0 });
    const steps = [
      ['x', 'menu'],
      ['5', 'menu-again'],
      ['1', 'first-turn'],
      ['Left', 'turn-left'],
      ['Down', 'turn-down'],
      ['Left', 'bomb'],
      ['Esc', 'name-prompt'],
      ['A n n Enter', 'saved'],
      ['2', 'score-list'],
      ['x', 'after-list'],
      ['4', 'farewell'],
    ];
    let tokens = '';
    for (const [keys, name] of steps) {
      await typeTokens(page, keys);
      tokens += ' ' + keys;
      await expectScreen(page, name, replayScreen(replay, tokens));
    }
    await page.waitForFunction(() => Module.vantorisk.ended !== '', { timeout: 5000 });
    expect(await page.evaluate(() => Module.vantorisk.ended) === 'farewell', 'the run did not end with the farewell');
    expect(page.errors.length === 0, `the page threw: ${page.errors.join('; ')}`);
    await context.close();
  },

  // The score file lives in IndexedDB: after a reload, and in a new tab, the list shows what was saved before.
  async scoresOutliveAReload(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url);
    await waitForFrames(page);
    const save = 'x 1 Esc Z e d Enter';
    const saved = replayScreen(replay, save);
    await typeTokens(page, save);
    await expectScreen(page, 'before-reload', saved);
    const expectedFile = fs.readFileSync(path.join(saved.folder, 'scores.dat'));
    const stored = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/vantorisk/scores.dat'))));
    expect(stored.equals(expectedFile), `the page's score file holds ${JSON.stringify(stored.toString('latin1'))}, ` +
      `the runner's ${JSON.stringify(expectedFile.toString('latin1'))}`);
    await page.reload({ waitUntil: 'load' });
    await waitForFrames(page);
    await typeTokens(page, 'x 2');
    await expectScreen(page, 'list-after-reload', replayScreen(replay, 'x 2', saved.folder));
    // A closed tab keeps them too: a new tab of the same profile lists the same records.
    await page.close();
    const again = await openPage(context, url);
    await waitForFrames(again);
    await typeTokens(again, 'x 2');
    await expectScreen(again, 'list-in-a-new-tab', replayScreen(replay, 'x 2', saved.folder));
    await context.close();
  },

  // Two keys at once onto a teleport: the second is queued before the message's wait and does not
  // end it; after the two seconds it is the first move from where the throw lands.
  async keyTypedAheadOfTheTeleportWaits(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url);
    await waitForFrames(page);
    const walk = 'x 1 Left Left Left Down Down Left Down Left Down Down Down';
    const onto = walk + ' Left';
    const message = replayScreen(replay, onto, undefined);
    expect(message.ended === 'ended: waiting for a key', `the runner's walk '${onto}' no longer ends in a wait`);
    await typeTokens(page, walk);
    await expectScreen(page, 'before-teleport', replayScreen(replay, walk));
    const sent = Date.now();
    await page.evaluate(() => {
      for (const [code, key] of [['ArrowLeft', 'ArrowLeft'], ['ArrowUp', 'ArrowUp']])
        window.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true }));
    });
    await sleep(1000);
    await expectScreen(page, 'teleport-message', message, { timeout: 0 });
    await expectScreen(page, 'after-teleport', replayScreen(replay, walk + ' gap:0 Left Up wait:3'));
    const took = (Date.now() - sent) / 1000;
    expect(took >= 1.9, `the teleport message was gone after ${took} s, not after its 2 s`);
    await context.close();
  },

  // Without ?scale=1 the page places the picture as the window does: the largest whole multiple of
  // 640 x 480, centred on black, following the page's size as it changes.
  async pictureFollowsThePageByWholeFactors(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url.replace('?scale=1', ''));
    await waitForFrames(page);
    await typeTokens(page, 'x');
    const menu = replayScreen(replay, 'x');
    for (const [viewportWidth, viewportHeight, factor] of [[1400, 1100, 2], [700, 560, 1], [2000, 1500, 3]]) {
      await page.setViewport({ width: viewportWidth, height: viewportHeight });
      const deadline = Date.now() + 5000;
      let placed;
      do {
        await sleep(100);
        placed = await page.evaluate(async (b64) => {
          const image = await window.vantoriskReadPng(b64);
          const canvas = document.getElementById('screen');
          const area = document.getElementById('game').getBoundingClientRect();
          const box = canvas.getBoundingClientRect();
          const expected = image.data;
          const actual = Module.vantoriskPicture.pixels().data;
          const factor = canvas.width / image.width;
          let differing = 0;
          for (let y = 0; y < canvas.height; ++y)
            for (let x = 0; x < canvas.width; ++x) {
              const a = 4 * (y * canvas.width + x), e = 4 * (Math.floor(y / factor) * image.width + Math.floor(x / factor));
              if (actual[a] !== expected[e] || actual[a + 1] !== expected[e + 1] || actual[a + 2] !== expected[e + 2]) ++differing;
            }
          return { width: canvas.width, height: canvas.height, left: box.left - area.left, top: box.top - area.top,
            shownWidth: box.width, areaWidth: area.width, areaHeight: area.height, differing };
        }, menu.png);
      } while (placed.width !== 640 * factor && Date.now() < deadline);
      const where = `on a ${viewportWidth} x ${viewportHeight} page`;
      expect(placed.width === 640 * factor && placed.height === 480 * factor && placed.shownWidth === 640 * factor,
        `${where} the picture is ${placed.width} x ${placed.height} shown ${placed.shownWidth} wide, not ${factor} x 640 x 480`);
      expect(Math.abs(placed.left - (placed.areaWidth - placed.width) / 2) <= 1 &&
        Math.abs(placed.top - (placed.areaHeight - placed.height) / 2) <= 1,
        `${where} the picture is not centred: at ${placed.left}, ${placed.top} in ${placed.areaWidth} x ${placed.areaHeight}`);
      expect(placed.differing === 0, `${where} ${placed.differing} pixels differ from the runner's menu blown up ${factor} x`);
    }
    await context.close();
  },

  // On any page the picture fills the space as FitPicture says: the whole multiple of 640 x 480
  // where it fills at least 90 % of the side that limits a 4:3 picture, else the whole 4:3 space,
  // in device pixels (a phone at ratio 3 stays sharp). In a screenshot of the page every pixel of
  // the title frame shown keeps its own colour at the middle of its block: blown up by whole
  // factors, only the edges between pixels blended. ?integer=1 keeps to whole multiples and
  // ?smooth=1 always fills. (A page running late at its start may skip a title frame, as a window
  // does, so the frame shown is found among the runner's.)
  async pictureFillsAnyPageSharply(browser, url) {
    const kind = url.includes('canvas=2d') ? '2d' : 'webgl';
    const title = replayFrames(replay, 'wait:2');
    const pages = [[1920, 969, 1], [1366, 657, 1], [390, 844, 3], [844, 390, 3], [844, 390, 3, 'integer=1'], [1400, 1100, 1],
      [1366, 657, 1, 'integer=1'], [1400, 1100, 1, 'smooth=1']];
    // Four pages at a time, each in a browser context (a window) of its own.
    await sideBySide(pages, async ([width, height, ratio, rule = '']) => {
      const where = `on a ${width} x ${height} page at ratio ${ratio} (${kind}${rule ? ', ' + rule : ''})`;
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url.replace(/scale=1&?/, rule ? rule + '&' : ''), {
        beforeLoad: (page) => page.setViewport({ width, height, deviceScaleFactor: ratio }),
      });
      await waitForFrames(page, 3);
      // The title stands still in a hidden tab.
      await setHidden(page, true);
      await sleep(300);
      const frame = await page.evaluate(() => Module.vantorisk.frames);
      expect(frame <= title.length, `${where} the title showed ${frame} frames in its first 2 s`);
      const seen = await pictureInScreenshot(page, title, ratio);
      expect(seen.kind === kind, `${where} the picture is drawn by ${seen.kind}, not ${kind}`);
      // The rule, from the space the page gives the picture, in device pixels.
      const spaceWidth = Math.round(seen.areaWidth * ratio), spaceHeight = Math.round(seen.areaHeight * ratio);
      const widthLimits = Math.floor(spaceWidth * 3 / 4) <= spaceHeight;
      const factor = Math.min(Math.floor(spaceWidth / 640), Math.floor(spaceHeight / 480));
      const fills = factor * (widthLimits ? 640 / spaceWidth : 480 / spaceHeight) >= 0.9;
      const whole = rule === 'smooth=1' ? 0 : rule === 'integer=1' || fills ? factor : 0;
      const want = whole ? [640 * whole, 480 * whole]
        : widthLimits ? [spaceWidth, Math.floor(spaceWidth * 3 / 4)] : [Math.floor(spaceHeight * 4 / 3), spaceHeight];
      // At a whole ratio a fill takes whole CSS pixels, up to ratio - 1 device pixels less; a whole
      // multiple keeps its exact size (2x at ratio 3: 1280 device pixels, 426.67 CSS pixels).
      const shown = [seen.cssWidth * ratio, seen.cssHeight * ratio];
      expect(shown.every((side, i) => side > want[i] - (whole ? 0.5 : ratio) && side < want[i] + 0.5),
        `${where} the picture is ${shown[0]} x ${shown[1]} device pixels in ${spaceWidth} x ${spaceHeight}, not ${want[0]} x ${want[1]}`);
      const limiting = widthLimits ? shown[0] / spaceWidth : shown[1] / spaceHeight;
      if (rule !== 'integer=1')
        expect(limiting >= 0.9, `${where} the picture fills ${(100 * limiting).toFixed(1)} % of the limiting side, under 90 %`);
      expect(Math.abs(seen.left - (seen.areaWidth - seen.cssWidth) / 2) <= 1 && Math.abs(seen.top - (seen.areaHeight - seen.cssHeight) / 2) <= 1,
        `${where} the picture is not centred: at ${seen.left}, ${seen.top} in ${seen.areaWidth} x ${seen.areaHeight}`);
      expect(seen.differing === 0, `${where} ${seen.differing} of the pixels of title frame ${seen.closest} (the nearest to the ` +
        `screenshot of the ${frame} shown) lost their colour at the middle of their block: ${seen.first}`);
      // The menu's 640 x 480 too, where each of its pixels is blown up at least twice each way.
      if (Math.floor(want[0] / 640) >= 2 && Math.floor(want[1] / 480) >= 2) {
        await setHidden(page, false);
        await typeTokens(page, 'x');
        await sleep(300);
        const menu = await pictureInScreenshot(page, [replayScreen(replay, 'x').png], ratio);
        expect(menu.differing === 0, `${where} ${menu.differing} of the menu's pixels lost their colour at the middle of their block: ${menu.first}`);
      }
      await context.close();
    }, 4);
  },

  // Where the page chooses, the 2D canvas draws the first frames and WebGL takes over once a GPU is
  // known to draw it (here the browser's software WebGL passed off as a GPU's): one canvas, the focus
  // and the picture stay. A browser that draws WebGL in software keeps the 2D canvas.
  async webGLTakesOverOnlyFromAGpu(browser, url) {
    const title = replayFrames(replay, 'wait:2');
    await sideBySide([true, false], async (gpu) => {
      const where = gpu ? 'with a GPU' : 'with WebGL in software';
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url, {
        canvas: '',
        beforeLoad: (page) => page.evaluateOnNewDocument((gpu) => {
          const onFrame = window.vantoriskOnFrame;
          window.vantoriskOnFrame = (canvas, number) => {
            onFrame(canvas, number);
            if (number !== 1) return;
            // The canvas's pixels just before and just after WebGL takes over, no screen presented between.
            const picture = Module.vantoriskPicture, tryWebGL = picture.tryWebGL;
            window.firstFrameKind = picture.kind;
            picture.tryWebGL = () => {
              const before = picture.pixels();
              tryWebGL();
              const after = picture.pixels();
              window.takeOver = { kind: picture.kind, size: [before.width, before.height, after.width, after.height],
                same: before.data.length === after.data.length && before.data.every((value, i) => value === after.data[i]) };
            };
          };
          if (!gpu) return;
          const getContext = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (kind, options) {
            return getContext.call(this, kind, kind === 'webgl' && options ? { ...options, failIfMajorPerformanceCaveat: false } : options);
          };
          const getParameter = WebGLRenderingContext.prototype.getParameter;
          WebGLRenderingContext.prototype.getParameter = function (name) {
            const value = getParameter.call(this, name);
            return typeof value === 'string' && /swiftshader|software/i.test(value) ? 'A test GPU' : value;
          };
        }, gpu),
      });
      await waitForFrames(page, 3);
      const first = await page.evaluate(() => window.firstFrameKind);
      expect(first === '2d', `${where} the first frame is drawn by ${first}, not the 2D canvas`);
      const takeOver = await page.evaluate(() => window.takeOver);
      if (gpu) expect(takeOver && takeOver.kind === 'webgl' && takeOver.same,
        `${where} WebGL did not take over showing the 2D canvas's screen: ${JSON.stringify(takeOver)}`);
      const kind = gpu ? 'webgl' : '2d';
      await page.waitForFunction((kind) => Module.vantoriskPicture.kind === kind, { timeout: 5000 }, kind).catch(() => {});
      await sleep(300);
      await setHidden(page, true);
      await sleep(300);
      const seen = await pictureInScreenshot(page, title, 1);
      expect(seen.kind === kind, `${where} the picture is drawn by ${seen.kind}, not ${kind}`);
      const [canvases, focused] = await page.evaluate(() => [document.querySelectorAll('canvas').length,
        document.activeElement && document.activeElement.id]);
      expect(canvases === 1, `${where} the page holds ${canvases} canvases, not 1`);
      expect(focused === 'screen', `${where} the focus is on '${focused}', not the picture`);
      expect(seen.differing === 0, `${where} ${seen.differing} of the pixels of title frame ${seen.closest} lost their colour: ${seen.first}`);
      await setHidden(page, false);
      await typeTokens(page, 'x');
      await sleep(300);
      const menu = await pictureInScreenshot(page, [replayScreen(replay, 'x').png], 1);
      expect(menu.differing === 0, `${where} ${menu.differing} of the menu's pixels lost their colour after the change: ${menu.first}`);
      await context.close();
    });
  },

  // Screens presented faster than the display each stay on the canvas for an animation frame, in
  // order: read back on every animation frame after "1", the canvas shows the runner's frames
  // (the images, the deal's flash, the board) in turn.
  async everyPresentedScreenIsSeen(browser, url) {
    const before = replayFrames(replay, 'x').length;
    const frames = replayFrames(replay, 'x 1').slice(before);
    expect(frames.length >= 3, `the runner presented ${frames.length} frames after "1", not the images, the flash and the board`);
    const context = await browser.createBrowserContext();
    // What an animation frame shows is the canvas once all of that frame's callbacks have run: the
    // page's callbacks are run from one of the test's own, and the canvas is read after them.
    const page = await openPage(context, url, {
      beforeLoad: (page) => page.evaluateOnNewDocument(() => {
        const callbacks = [], browserFrame = window.requestAnimationFrame.bind(window);
        window.vantoriskSeen = null;
        window.requestAnimationFrame = (callback) => callbacks.push(callback);
        const frame = (time) => {
          for (const callback of callbacks.splice(0)) callback(time);
          if (window.vantoriskSeen) window.vantoriskSeen.push(window.vantoriskHash(Module.vantoriskPicture.pixels().data));
          browserFrame(frame);
        };
        browserFrame(frame);
      }),
    });
    await waitForFrames(page);
    await typeTokens(page, 'x');
    await expectScreen(page, 'menu-before-the-deal', replayScreen(replay, 'x'));
    await page.evaluate(() => {
      window.vantoriskSeen = [];
    });
    await page.keyboard.press('1');
    await sleep(1000);
    const seen = await page.evaluate(async (frames) => {
      const shown = window.vantoriskSeen.filter((h, i, all) => i === 0 || h !== all[i - 1]);
      window.vantoriskSeen = null;
      const wanted = [];
      for (const b64 of frames) wanted.push(window.vantoriskHash((await window.vantoriskReadPng(b64)).data));
      const missing = [];
      let at = 0;
      wanted.forEach((hash, i) => {
        const found = shown.indexOf(hash, at);
        if (found < 0) missing.push(i);
        else at = found + 1;
      });
      return { missing, shown: shown.length };
    }, frames);
    expect(seen.missing.length === 0, `after "1" the runner presented ${frames.length} frames, but the frame(s) ` +
      `${seen.missing.map((i) => i + 1).join(', ')} never reached the canvas in order on an animation frame ` +
      `(${seen.shown} different pictures seen)`);
    expect(page.errors.length === 0, `the page threw: ${page.errors.join('; ')}`);
    await context.close();
  },

  // The bomb's beep: an 800 Hz square wave for a quarter second through Web Audio, which the
  // first key started (browsers allow sound only after one); the title's walk is silent.
  async bombBeepsThroughWebAudio(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url);
    await page.evaluate(() => {
      window.vantoriskTones = [];
      window.vantoriskOnTone = (oscillator, seconds) =>
        window.vantoriskTones.push({ type: oscillator.type, frequency: oscillator.frequency.value, seconds });
    });
    await waitForFrames(page, 10);
    expect(await page.evaluate(() => Module.vantoriskSound.audio === null), 'sound was set up before any key');
    const bomb = 'x 5 1 Left Down Left';
    await typeTokens(page, bomb);
    await expectScreen(page, 'bomb-beep', replayScreen(replay, bomb));
    const tones = await page.evaluate(() => window.vantoriskTones);
    expect(JSON.stringify(tones) === JSON.stringify([{ type: 'square', frequency: 800, seconds: 0.25 }]),
      `the tones were ${JSON.stringify(tones)}, not the one beep of 800 Hz for 0.25 s`);
    await context.close();
  },

  // A name typed with characters beyond ASCII is saved in code page 437 and listed as the runner
  // lists the same bytes; Ctrl+Pause at the name prompt is Ctrl+Break.
  async typedTextIsCodePage437AndCtrlPauseBreaks(browser, url) {
    const press = (page, code, key, ctrlKey = false) => page.evaluate((code, key, ctrlKey) => {
      window.dispatchEvent(new KeyboardEvent('keydown', { code, key, ctrlKey, bubbles: true }));
    }, code, key, ctrlKey);
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url);
    await waitForFrames(page);
    await typeTokens(page, 'x 1 Esc');
    await expectScreen(page, 'name-prompt-cp437', replayScreen(replay, 'x 1 Esc'));
    // The keys a German or French layout gives: é (130), ü (129), ß (225).
    for (const [code, key] of [['Digit2', '\u00e9'], ['BracketLeft', '\u00fc'], ['Minus', '\u00df']]) {
      await press(page, code, key);
      await sleep(50);
    }
    await typeTokens(page, 'Enter 2');
    await expectScreen(page, 'list-cp437', replayScreen(replay, 'x 1 Esc Code:130 Code:129 Code:225 Enter 2'));
    await typeTokens(page, 'x 1 Esc');
    await press(page, 'Pause', 'Cancel', true);
    await expectScreen(page, 'break', replayScreen(replay, 'x 1 Esc Code:130 Code:129 Code:225 Enter 2 x 1 Esc Ctrl+Break'));
    await context.close();
  },

  // At the name prompt the canvas shows the blinking underline in the cell after the typed text (mode
  // 12's scan lines 13 and 14 of row 1, column 21), lit and dark in turn; the rest is the runner's screen.
  async cursorBlinksAtTheNamePrompt(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url);
    await waitForFrames(page);
    await typeTokens(page, 'x 1 Esc A b');
    await expectScreen(page, 'name-prompt-cursor-dark', replayScreen(replay, 'x 1 Esc A b'));
    const kinds = new Set();
    for (let i = 0; i < 16; ++i) {
      kinds.add(await page.evaluate(() => {
        const data = Module.vantoriskPicture.pixels().data;
        const width = document.getElementById('screen').width;
        let white = 0;
        for (let y = 13; y <= 14; ++y)
          for (let x = 160; x < 168; ++x) white += data[(y * width + x) * 4] === 255 ? 1 : 0;
        return white === 16 ? 'lit' : white === 0 ? 'dark' : `${white} of 16 pixels lit`;
      }));
      await sleep(70);
    }
    expect(kinds.has('lit') && kinds.has('dark') && kinds.size === 2, `the cursor's cell was ${[...kinds].join(', ')}`);
    await context.close();
  },

  // PrintScreen and F12 download the screen as it is, and the game never sees them: the menu stays.
  async screenshotKeysDownloadTheScreen(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url);
    const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorisk-downloads-'));
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior',
      { behavior: 'allow', downloadPath: downloads, browserContextId: context.id });
    await waitForFrames(page);
    await typeTokens(page, 'x');
    const menu = replayScreen(replay, 'x');
    await expectScreen(page, 'menu-before-shots', menu);
    for (const [key, file] of [['F12', 'screenshot-0001.png'], ['PrintScreen', 'screenshot-0002.png']]) {
      await page.keyboard.press(key);
      const where = path.join(downloads, file);
      const deadline = Date.now() + 5000;
      while (!fs.existsSync(where) && Date.now() < deadline) await sleep(100);
      expect(fs.existsSync(where), `${key} downloaded no ${file} (the folder holds ${JSON.stringify(fs.readdirSync(downloads))})`);
      await sleep(200);  // the download is renamed into place once it is whole
      const shot = await comparePngs(page, fs.readFileSync(where).toString('base64'), menu.png);
      expect(shot.same, `${key}'s ${file} is not the menu the runner shows: ${shot.why}`);
      const size = fs.statSync(where).size;
      expect(size < 16384, `${key}'s ${file} takes ${size} bytes: not compressed as the window's screenshot is`);
      await expectScreen(page, `menu-after-${key}`, menu, { timeout: 0 });
    }
    fs.rmSync(downloads, { recursive: true, force: true });
    await context.close();
  },

  // While the tab is hidden the game's clock stands still: the title's walker stops where it is and
  // walks on from there when the tab is shown again.
  async hiddenTabKeepsItsPlace(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url);
    await waitForFrames(page, 20);
    await setHidden(page, true);
    await sleep(100);
    const [framesHidden, clockHidden] = await page.evaluate(() => [Module.vantorisk.frames, Module.vantorisk.now()]);
    await sleep(1500);
    const [framesLater, clockLater] = await page.evaluate(() => [Module.vantorisk.frames, Module.vantorisk.now()]);
    expect(framesLater === framesHidden, `the title drew ${framesLater - framesHidden} frames in a hidden tab`);
    expect(clockLater - clockHidden < 50, `the game's clock ran ${Math.round(clockLater - clockHidden)} ms in a hidden tab`);
    await setHidden(page, false);
    await sleep(1000);
    const framesShown = await page.evaluate(() => Module.vantorisk.frames);
    // 26.5 steps a second: about 26 in the second after, neither stopped nor racing to catch up.
    expect(framesShown - framesLater >= 20 && framesShown - framesLater <= 32,
      `the title drew ${framesShown - framesLater} frames in the second after the tab came back, not about 26`);
    // A tab told twice that it is hidden (the browser may say so again as it freezes the tab)
    // still counts its hidden time from the first.
    await setHidden(page, true);
    const clockAgain = await page.evaluate(() => Module.vantorisk.now());
    await sleep(700);
    await setHidden(page, true);
    await sleep(100);
    const clockTwice = await page.evaluate(() => Module.vantorisk.now());
    expect(clockTwice - clockAgain < 50, `the game's clock ran ${Math.round(clockTwice - clockAgain)} ms over a tab hidden twice`);
    await context.close();
  },

  // Two tabs of one profile share one score file: saving in both at once keeps both records, and a
  // new tab lists both, in every one of 20 trials (four at a time, each in a profile of its own). The
  // tabs draw on the 2D canvas, as a browser without a GPU does: WebGL emulated in software would cost
  // each of them most of a core, and what the trial checks is the store.
  async twoTabsSavingAtOnceKeepBothRecords(browser, url) {
    const trials = 20, together = 4;
    let kept = 0;
    let lastFile = '';
    const stored = (page) => page.evaluate(() => new TextDecoder('latin1').decode(FS.readFile('/vantorisk/scores.dat')));
    const play = async (trial) => {
      const context = await browser.createBrowserContext();
      const [ann, bob] = await Promise.all([openPage(context, url, kDrawn2d), openPage(context, url, kDrawn2d)]);
      // Both tabs shown and running side by side, as two windows would be: a tab in the background would
      // have its timers throttled and its game's clock stopped.
      for (const page of [ann, bob]) {
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
        await cdp.send('Page.setWebLifecycleState', { state: 'active' });
      }
      await Promise.all([setHidden(ann, false), setHidden(bob, false)]);
      await Promise.all([waitForFrames(ann), waitForFrames(bob)]);
      const atPrompt = (page, name) => page.waitForFunction(() => Module.vantorisk.forever, { timeout: 10000 })
        .catch(async () => { throw new Mismatch(`trial ${trial}: ${name}'s tab never reached the name prompt: ${await promptState(page)}`); });
      // Each tab is typed to its name prompt in front of the other; then both press Enter at once, and
      // Ann's tab, now behind, comes to the front, so that her save starts within a frame of Bob's.
      for (const [page, keys, name] of [[ann, 'x 1 Esc A n n', 'Ann'], [bob, 'x 1 Esc B o b', 'Bob']]) {
        await typeInFront(page, keys);
        await atPrompt(page, name);
      }
      await Promise.all([ann.keyboard.press('Enter'), bob.keyboard.press('Enter')]);
      await ann.bringToFront();
      // Each tab is back at the menu once its save is over, its own record in its copy.
      await Promise.all([[ann, 'Ann'], [bob, 'Bob']].map(([page, name]) => page.waitForFunction((name) =>
        new TextDecoder('latin1').decode(FS.readFile('/vantorisk/scores.dat')).includes(name + ' 0 ') && Module.vantorisk.forever,
      { timeout: 10000 }, name)));
      const third = await openPage(context, url, kDrawn2d);
      await waitForFrames(third);
      lastFile = await stored(third);
      if (lastFile.includes('Ann 0 \r\n') && lastFile.includes('Bob 0 \r\n')) ++kept;
      await context.close();
    };
    for (let trial = 0; trial < trials; trial += together)
      await Promise.all(Array.from({ length: together }, (_, k) => play(trial + k)));
    expect(kept === trials, `both records were kept in ${kept} of ${trials} trials; the last file held ${JSON.stringify(lastFile)}`);
  },

  // A tab reads the stored file again only after another tab wrote it, and then always: the score
  // list of a tab left at the menu in one window shows the record saved in another window.
  async aRecordSavedInAnotherTabIsListed(browser, url) {
    const context = await browser.createBrowserContext();
    const file = '/vantorisk/scores.dat';
    const ann = await openPage(context, url);
    await waitForFrames(ann);
    await typeTokens(ann, 'x 2');  // Ann's copy is now what the store held: no file
    await sleep(300);
    await ann.evaluate(() => {
      window.visibilityChanges = 0;
      document.addEventListener('visibilitychange', () => ++window.visibilityChanges);
    });
    const bob = await openPage(context, url, { window: true });
    await waitForFrames(bob);
    await typeTokens(bob, 'x 1 Esc B o b');
    await bob.waitForFunction(() => Module.vantorisk.forever, { timeout: 10000 });
    await bob.keyboard.press('Enter');
    await ann.waitForFunction((file) => Module.vantoriskStore.mayHaveChanged(file), { timeout: 10000 }, file).catch(() => {});
    // A tab behind another is painted about once a second: Ann's list is typed in front and read once
    // her game has taken the keys and shown what they gave.
    await typeInFront(ann, 'x 2');
    await ann.waitForFunction(() => Module.vantoriskControls.keys.length === 0 && Module.vantoriskPicture.queue.length === 0,
      { timeout: 10000 }).catch(() => {});
    await sleep(300);
    const annSees = await ann.evaluate((file) => new TextDecoder('latin1').decode(FS.readFile(file)), file);
    const hidden = await ann.evaluate(() => window.visibilityChanges);
    await context.close();
    expect(hidden === 0, `Ann's window was hidden and shown ${hidden} times: her tab forgets what it read then`);
    expect(annSees.includes('Bob 0 \r\n'), `after Bob's save, Ann's list was read from ${JSON.stringify(annSees)}`);
  },

  // Under the lock a save reads the stored file even when no tab has said it wrote it (its word may
  // still be on the way): a record put into the store behind the tab's back is kept by the tab's save.
  async aSaveUnderTheLockReadsTheStoreUnasked(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url);
    await waitForFrames(page);
    await typeTokens(page, 'x 2');  // the tab's copy is now what the store holds
    await sleep(300);
    await typeTokens(page, 'x');
    const file = '/vantorisk/scores.dat';
    const stored = () => page.evaluate((file) => new Promise((resolve) => IDBFS.getDB('/vantorisk', (error, db) => {
      const get = db.transaction([IDBFS.DB_STORE_NAME], 'readonly').objectStore(IDBFS.DB_STORE_NAME).get(file);
      get.onsuccess = () => resolve(get.result ? new TextDecoder('latin1').decode(get.result.contents) : '');
    })), file);
    await page.evaluate((file) => new Promise((resolve) => IDBFS.getDB('/vantorisk', (error, db) => {
      const put = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite').objectStore(IDBFS.DB_STORE_NAME)
        .put({ timestamp: new Date(), mode: FS.stat(file).mode, contents: new TextEncoder().encode('Eve 0 \r\n') }, file);
      put.onsuccess = resolve;
    })), file);
    await typeTokens(page, '1 Esc A n n');
    await page.waitForFunction(() => Module.vantorisk.forever, { timeout: 10000 });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => new TextDecoder('latin1').decode(FS.readFile('/vantorisk/scores.dat')).includes('Ann'), { timeout: 10000 });
    await sleep(300);
    const kept = await stored();
    await context.close();
    expect(kept.includes('Eve 0 \r\n') && kept.includes('Ann 0 \r\n'), `the store holds ${JSON.stringify(kept)} after Ann's save`);
  },

  // A store over its quota ends the save with the full disk's report, never a freeze nor a success.
  async storeOverItsQuotaGivesTheDiskFullReport(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url);
    await waitForFrames(page);
    const cdp = await page.createCDPSession();
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin, quotaSize: 1 });
    await typeTokens(page, 'x 1 Esc Z e d Enter');
    // The report waits for its key; a save that went through waits at the menu instead, which the key does not end.
    await page.waitForFunction(() => Module.vantorisk.forever, { timeout: 10000 }).catch(() => {});
    await typeTokens(page, 'x');
    const over = await page.waitForFunction(() => Module.vantorisk.ended !== '', { timeout: 3000 }).then(() => true, () => false);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin });
    expect(over, 'the page went on or froze after a save over the quota: the refusing store was not reported; ' +
      `its file holds ${JSON.stringify(await page.evaluate(() => new TextDecoder('latin1').decode(FS.readFile('/vantorisk/scores.dat'))))}, ` +
      `its messages: ${JSON.stringify(page.console.concat(page.errors))}`);
    const ended = await page.evaluate(() => Module.vantorisk.ended);
    expect(ended === 'failure: Disk full', `the run ended with '${ended}', not the failure 'Disk full'`);
    expect(page.console.some((line) => /^Disk full in module VANTORIS at address [0-9A-F]{4}:[0-9A-F]{4}$/.test(line)),
      `no failure report among the page's messages: ${JSON.stringify(page.console)}`);
    await context.close();
  },

  // A write request the store fails (the transaction aborted) is reported, and the stored file stays as
  // it was: a new tab finds the record before, not the one that failed.
  async failingStoreRequestGivesTheReportAndKeepsTheFile(browser, url) {
    const context = await browser.createBrowserContext();
    const first = await openPage(context, url);
    await waitForFrames(first);
    await typeTokens(first, 'x 1 Esc A n n Enter');
    await first.waitForFunction(() => FS.readFile('/vantorisk/scores.dat').length > 0, { timeout: 10000 });
    await sleep(300);
    await first.close();
    const page = await openPage(context, url, {
      beforeLoad: (page) => page.evaluateOnNewDocument(() => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
          const request = put.apply(this, args);
          if (window.vantoriskFailPuts) this.transaction.abort();
          return request;
        };
      }),
    });
    await waitForFrames(page);
    await page.evaluate(() => { window.vantoriskFailPuts = true; });
    await typeTokens(page, 'x 1 Esc B o b Enter');
    await page.waitForFunction(() => Module.vantorisk.forever, { timeout: 10000 }).catch(() => {});
    await typeTokens(page, 'x');
    const over = await page.waitForFunction(() => Module.vantorisk.ended !== '', { timeout: 3000 }).then(() => true, () => false);
    expect(over, 'the page went on after a failed write as if the record were stored');
    const ended = await page.evaluate(() => Module.vantorisk.ended);
    expect(ended === 'failure: Device I/O error', `the run ended with '${ended}', not the failure 'Device I/O error'`);
    await page.close();
    const again = await openPage(context, url);
    await waitForFrames(again);
    const file = await again.evaluate(() => new TextDecoder('latin1').decode(FS.readFile('/vantorisk/scores.dat')));
    expect(file === 'Ann 0 \r\n', `after the failed write the store holds ${JSON.stringify(file)}, not the record before`);
    await context.close();
  },

  // A store that refuses gives the same failure as a disk that does: the score file's flush fails.
  async storageFailureGivesTheFailureMessage(browser, url) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, url, {
      beforeLoad: (page) => page.evaluateOnNewDocument(() => {
        Object.defineProperty(window, 'indexedDB', {
          get: () => ({ open: () => { throw new Error('storage refused'); } }),
        });
      }),
    });
    await waitForFrames(page);
    await typeTokens(page, 'x 1 Esc Z e d Enter');
    await page.waitForFunction(() => Module.vantorisk.forever, { timeout: 5000 });
    await typeTokens(page, 'x');
    const over = await page.waitForFunction(() => Module.vantorisk.ended !== '', { timeout: 3000 }).then(() => true, () => false);
    expect(over, 'the game went on after the save as if the record were stored: the failing store was not reported');
    const ended = await page.evaluate(() => Module.vantorisk.ended);
    expect(ended === 'failure: Device I/O error', `the run ended with '${ended}', not the failure 'Device I/O error'`);
    expect(page.console.some((line) => /^Device I\/O error in module VANTORIS at address [0-9A-F]{4}:[0-9A-F]{4}$/.test(line)),
      `no failure report among the page's messages: ${JSON.stringify(page.console)}`);
    await context.close();
  },
};

Object.assign(tests, pageTests({ replay, pageFolder }));
Object.assign(tests, deviceTests({ replay }));
Object.assign(tests, storeTests());
Object.assign(tests, a11yTests({ replay, modulesFolder, pageFolder }));

// These run again on the 2D canvas the page falls back to without WebGL.
const kBothPaths = ['screensMatchTheRunner', 'pictureFillsAnyPageSharply', 'everyPresentedScreenIsSeen'];
const cases = Object.keys(tests).flatMap((name) => (kBothPaths.includes(name) ? [name, `${name}@2d`] : [name]));
if (listing) {
  console.log(cases.join('\n'));
  process.exit(0);
}
if (!chosen.length && process.env.VANTORISK_WEB_TEST) chosen.push(process.env.VANTORISK_WEB_TEST);
const unknown = chosen.filter((name) => !cases.includes(name));
if (unknown.length) {
  console.error(`no browser test named ${unknown.join(', ')}; the tests: ${cases.join(' ')}`);
  process.exit(2);
}
loadKeyNames(replay);
const puppeteer = loadPuppeteer(modulesFolder);
const server = await servePage(pageFolder);
const browser = await launchBrowser(puppeteer);
let failed = 0;
try {
  for (const name of chosen.length ? chosen : cases) {
    const [test, label, query] = name.endsWith('@2d') ? [tests[name.slice(0, -3)], ' (2D canvas)', '&canvas=2d'] : [tests[name], '', ''];
    const started = Date.now();
    try {
      const said = await test(browser, server.url + '?scale=1' + query);
      console.log(`ok ${name.replace(/@2d$/, '')}${label} (${((Date.now() - started) / 1000).toFixed(1)} s)${said ? ': ' + said : ''}`);
    } catch (error) {
      ++failed;
      console.log(`FAILED ${name.replace(/@2d$/, '')}${label}: ${error instanceof Mismatch ? error.message : error.stack}`);
    }
  }
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
