// The page with other devices and habits, in headless Chromium: a name through input methods, the
// page by keyboard alone, full screen from the button and the keys, and a gamepad playing a game.
// SPDX-License-Identifier: GPL-2.0-or-later
import fs from 'node:fs';
import path from 'node:path';
import { expect, expectScreen, openPage, pageScores, replayScreen, sleep, typeTokens, waitForFrames } from './browser.mjs';

const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

// The runner's score file after a replayScreen.
const runnerScores = (shot) => {
  const file = path.join(shot.folder, 'scores.dat');
  return fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0);
};

const fieldValue = (page) => page.evaluate(() => document.getElementById('typing').value);

// Each way a keyboard hands over "Anna" or another name: `steps` run in the page's field through
// the DevTools protocol's input-method calls (or the hardware keys), `name` is what the player meant,
// as runner tokens. `showing` is what the field must show part way (the word being composed);
// `received` is every key the game is given on the way, in order: no letter twice, nothing of an
// unfinished word typed and then taken back.
const kInputMethods = [
  {
    what: 'a suggesting keyboard',
    tokens: 'A n n a',
    showing: 'Ann',
    received: 'A n n a',
    steps: async (cdp, page, check) => {
      for (const text of ['A', 'An', 'Ann']) await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
      await check();
      await cdp.send('Input.imeSetComposition', { text: 'Anna', selectionStart: 4, selectionEnd: 4 });
      await cdp.send('Input.insertText', { text: 'Anna' });
    },
  },
  {
    what: 'a CJK-style composition (letters converted as a whole)',
    tokens: 'Z o Code:137',
    showing: 'zoe',
    received: 'Z o \u00eb',
    steps: async (cdp, page, check) => {
      for (const text of ['z', 'zo', 'zoe']) await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
      await check();
      await cdp.send('Input.imeSetComposition', { text: 'Zo\u00eb', selectionStart: 3, selectionEnd: 3 });
      await cdp.send('Input.insertText', { text: 'Zo\u00eb' });
    },
  },
  {
    what: 'autocorrect replacing a word, then a deletion',
    tokens: 'A n n a Backspace',
    showing: 'Anan',
    received: 'A n a n Backspace Backspace n a Backspace',  // the replaced word's differing end, once
    steps: async (cdp, page, check) => {
      for (const character of 'Anan') await cdp.send('Input.insertText', { text: character });
      await check();
      await page.evaluate(() => document.getElementById('typing').setSelectionRange(0, 4));
      await cdp.send('Input.insertText', { text: 'Anna' });
      await page.evaluate(() => document.execCommand('delete'));  // the keyboard's delete: no key, an edit
    },
  },
  {
    what: 'a hardware keyboard on a touch screen',
    tokens: 'A n x Backspace n a',
    showing: 'Anx',
    received: 'A n x Backspace n a',
    steps: async (cdp, page, check) => {
      await page.keyboard.type('Anx');
      await check();
      await page.keyboard.press('Backspace');
      await page.keyboard.type('na');
    },
  },
];

export function deviceTests({ replay }) {
  return {
    // On a touch screen each input method stores exactly the typed name, byte for byte; the field
    // shows the line as typed, the word being composed included.
    async namesThroughAnyInputMethod(browser, url) {
      for (const method of kInputMethods) {
        const context = await browser.createBrowserContext();
        const page = await openPage(context, url, { beforeLoad: (page) => page.setViewport(kPhone) });
        await waitForFrames(page);
        await typeTokens(page, 'x 1 Esc');
        await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'typing', { timeout: 5000 });
        await page.evaluate(() => {
          const v = Module.vantoriskControls, queue = v.queue;
          window.vantoriskReceived = [];
          v.queue = (event, code) => {
            window.vantoriskReceived.push(event.key && event.key.length === 1 ? event.key : code || event.key);
            return queue(event, code);
          };
        });
        const cdp = await page.createCDPSession();
        await method.steps(cdp, page, async () => {
          const shown = await fieldValue(page);
          expect(shown === method.showing, `${method.what}: part way the field shows '${shown}', not '${method.showing}'`);
        });
        await sleep(200);
        const received = (await page.evaluate(() => window.vantoriskReceived)).join(' ');
        expect(received === method.received, `${method.what}: the game was given '${received}' on the way, ` +
          `not '${method.received}' (a letter twice, or a word typed before it was finished and taken back)`);
        await page.keyboard.press('Enter');
        const expected = replayScreen(replay, `x 1 Esc ${method.tokens} Enter`);
        await expectScreen(page, 'input-method', expected);
        const scores = await pageScores(page);
        expect(scores.equals(runnerScores(expected)), `${method.what}: the score file holds ` +
          `${JSON.stringify(scores.toString('latin1'))}, the runner's ${JSON.stringify(runnerScores(expected).toString('latin1'))}`);
        await context.close();
      }
    },

    // A keyboard alone: Tab goes from the picture to every button in order and Shift+Tab back to the
    // picture; each is a button with its name; Enter on one works it and gives the game no key, and
    // while the picture has the focus every key is the game's. A desktop shows no name field.
    async keyboardAloneReachesEveryControl(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      await waitForFrames(page);
      await typeTokens(page, 'x');
      const focused = () => page.evaluate(() => {
        const e = document.activeElement;
        return { id: e.id, tag: e.tagName, name: (e.getAttribute('aria-label') || e.textContent).replace(/\s+/g, ' ').trim() };
      });
      expect((await focused()).id === 'screen', 'the picture does not have the focus at the start');
      const order = [];
      for (let i = 0; i < 5; ++i) {
        await page.keyboard.press('Tab');
        order.push(await focused());
      }
      const said = order.map((e) => `${e.tag} '${e.name}'`).join(', ');
      expect(said === "BUTTON 'Sound on', BUTTON 'Full screen', BUTTON 'Save session', BUTTON 'Play session', BUTTON 'Speech on'",
        `Tab from the picture reaches ${said}`);
      for (let i = 0; i < 5; ++i) {
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
      }
      expect((await focused()).id === 'screen', `Shift+Tab from the last button ends at '${(await focused()).id}', not the picture`);
      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');  // the sound switch
      await sleep(200);
      const muted = await page.evaluate(() => document.getElementById('mute').getAttribute('aria-pressed'));
      expect(muted === 'true', 'Enter on the sound switch did not switch the sound');
      expect((await focused()).id === 'mute', 'the sound switch worked from the keyboard lost the focus');
      const chooser = page.waitForFileChooser({ timeout: 3000 }).then(() => true, () => false);
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');  // "Play session"
      expect(await chooser, 'Enter on "Play session" opened no file chooser');
      await page.focus('#screen');
      await typeTokens(page, '1 Esc');
      const field = await page.evaluate(() => getComputedStyle(document.getElementById('name-entry')).display);
      expect(field === 'none', 'a desktop page shows the name field for a phone\'s keyboard');
      await typeTokens(page, 'K e y Enter');
      await expectScreen(page, 'keyboard-alone', replayScreen(replay, 'x 1 Esc K e y Enter'));
      await page.evaluate(() => document.getElementById('mute').click());
      await context.close();
    },

    // At 1920 x 969 the line goes beside the picture, which is then an exact 2x; the buttons stay
    // off the picture. Nothing on the page moves as it loads (its layout shifts, summed as the
    // browser counts them, stay under 0.01), and on a phone the touch keys stay where they are when
    // the name field comes.
    async lineNeverCostsTheWholeMultiple(browser, url) {
      const context = await browser.createBrowserContext();
      const sizes = [[1920, 969, true], [1366, 657, false], [1920, 1080, false], [kPhone.width, kPhone.height, false, kPhone],
        [kPhone.height, kPhone.width, false, { ...kPhone, width: kPhone.height, height: kPhone.width }]];
      for (const [width, height, beside, viewport = { width, height, deviceScaleFactor: 1 }] of sizes) {
        const page = await openPage(context, url.replace('?scale=1', ''), {
          beforeLoad: async (page) => {
            await page.setViewport(viewport);
            await page.evaluateOnNewDocument(() => {
              window.vantoriskShifts = [];
              new PerformanceObserver((list) => {
                for (const entry of list.getEntries()) {
                  const moved = entry.sources.map((s) => `${s.node ? s.node.id || s.node.nodeName : '?'} ` +
                    `${s.previousRect.x},${s.previousRect.y} ${s.previousRect.width}x${s.previousRect.height} -> ` +
                    `${s.currentRect.x},${s.currentRect.y} ${s.currentRect.width}x${s.currentRect.height}`);
                  window.vantoriskShifts.push({ value: entry.value, input: entry.hadRecentInput, moved });
                }
              }).observe({ type: 'layout-shift', buffered: true });
            });
          },
        });
        await waitForFrames(page);
        await sleep(500);
        const look = () => page.evaluate(() => {
          const box = (id) => document.getElementById(id).getBoundingClientRect();
          const picture = box('screen'), button = box('pick');
          const keys = Array.from(document.querySelectorAll('.pad button'), (b) => {
            const r = b.getBoundingClientRect();
            return `${b.dataset.code} ${r.x},${r.y}`;
          }).join('; ');
          const counted = window.vantoriskShifts.filter((s) => !s.input);
          return { picture: [picture.width, picture.height], beside: document.body.classList.contains('line-beside'),
            apart: button.left >= picture.right || button.top >= picture.bottom, keys,
            shift: counted.reduce((a, s) => a + s.value, 0), moved: counted.flatMap((s) => s.moved).join('; ') };
        });
        const got = await look();
        const where = `at ${width} x ${height}${viewport.hasTouch ? ' on a touch screen' : ''}`;
        expect(got.beside === beside, `${where} the line is ${got.beside ? '' : 'not '}beside the picture`);
        if (beside) expect(got.picture.join('x') === '1280x960', `${where} the picture is ${got.picture.join(' x ')}, not an exact 2x`);
        expect(got.apart, `${where} the buttons lie on the picture`);
        console.log(`  layout shift ${where}: ${got.shift.toFixed(3)}`);
        expect(got.shift < 0.01, `${where} the page's layout shifts add up to ${got.shift.toFixed(3)} as it loads: ${got.moved}`);
        if (viewport.hasTouch) {
          await typeTokens(page, 'x 1 Esc');
          await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'typing', { timeout: 5000 });
          await sleep(300);
          const typing = await look();
          expect(typing.keys === got.keys, `${where} the touch keys moved when the name field came: from ${got.keys} to ${typing.keys}`);
        }
        await page.close();
      }
      await context.close();
    },

    // Full screen from the button, Alt+Enter and F11, left again by each; the picture is placed again
    // and the game receives none of those keys.
    async fullscreenFromTheButtonAndTheKeys(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      await waitForFrames(page);
      await typeTokens(page, 'x');
      const state = () => page.evaluate(() => ({
        full: !!document.fullscreenElement, pressed: document.getElementById('fullscreen').getAttribute('aria-pressed'),
      }));
      const waitFor = (on) => page.waitForFunction((on) => !!document.fullscreenElement === on &&
        document.getElementById('fullscreen').getAttribute('aria-pressed') === String(on), { timeout: 3000 }, on)
        .then(() => true, () => false);
      for (const [how, act] of [
        ['the button', () => page.click('#fullscreen')],
        ['Alt+Enter', async () => {
          await page.focus('#screen');
          await page.keyboard.down('Alt');
          await page.keyboard.press('Enter');
          await page.keyboard.up('Alt');
        }],
        ['F11', async () => {
          await page.focus('#screen');
          await page.keyboard.press('F11');
        }],
      ]) {
        await act();
        expect(await waitFor(true), `${how} did not enter full screen (or the button does not say so): ${JSON.stringify(await state())}`);
        await act();
        expect(await waitFor(false), `${how} did not leave full screen (or the button still says so): ${JSON.stringify(await state())}`);
      }
      await page.focus('#screen');
      await typeTokens(page, '2');
      await expectScreen(page, 'after-fullscreen', replayScreen(replay, 'x 2'));
      await context.close();
    },

    // A stand-in for navigator.getGamepads plays a game: the D-pad and the stick move, B ends the
    // game, a second pad's Start types Enter after the first went away.
    async gamepadPlaysAGame(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url, {
        beforeLoad: (page) => page.evaluateOnNewDocument(() => {
          window.vantoriskPads = [];
          navigator.getGamepads = () => window.vantoriskPads.slice();
          // Sets pad `index`'s pressed buttons and its stick, then waits for two animation frames.
          window.vantoriskPad = (index, buttons, axes = [0, 0]) => {
            const pad = { index, connected: true, axes, buttons: Array.from({ length: 17 }, (_, n) => ({ pressed: buttons.includes(n), value: 0 })) };
            const known = window.vantoriskPads.findIndex((p) => p && p.index === index);
            if (known < 0) {
              window.vantoriskPads.push(pad);
              window.dispatchEvent(Object.assign(new Event('gamepadconnected'), { gamepad: pad }));
            } else {
              window.vantoriskPads[known] = pad;
            }
            return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          };
          window.vantoriskUnplug = (index) => {
            const pad = window.vantoriskPads.find((p) => p.index === index);
            window.vantoriskPads = window.vantoriskPads.filter((p) => p.index !== index);
            window.dispatchEvent(Object.assign(new Event('gamepaddisconnected'), { gamepad: pad }));
          };
        }),
      });
      await waitForFrames(page);
      await typeTokens(page, 'x');
      const pad = (index, buttons, axes) => page.evaluate((i, b, a) => window.vantoriskPad(i, b, a), index, buttons, axes);
      // Each action is pressed and let go; a stick held past half way pushes once.
      const steps = [
        [0, [], [0, 0]], [0, [14], [0, 0]], [0, [], [0, 0]],                  // D-pad left
        [0, [], [0, 0.9]], [0, [], [0, 0.7]], [0, [], [0, 0.1]],             // the stick down, held, let go
        [0, [], [-1, 0]], [0, [], [0, 0]],                                   // the stick left
        [0, [1], [0, 0]], [0, [], [0, 0]],                                   // B: Escape
      ];
      await typeTokens(page, '1');
      for (const [index, buttons, axes] of steps) await pad(index, buttons, axes);
      await expectScreen(page, 'gamepad-name-prompt', replayScreen(replay, 'x 1 Left Down Left Esc'));
      await page.evaluate(() => window.vantoriskUnplug(0));
      await typeTokens(page, 'P a d');
      await pad(3, [], [0, 0]);
      await pad(3, [9], [0, 0]);  // Start on another pad: Enter
      await pad(3, [], [0, 0]);
      await pad(3, [0], [0, 0]);  // A: Enter at the score list
      await pad(3, [], [0, 0]);
      const expected = replayScreen(replay, 'x 1 Left Down Left Esc P a d Enter Enter');
      await expectScreen(page, 'gamepad-after-name', expected);
      const scores = await pageScores(page);
      expect(scores.equals(runnerScores(expected)), `the gamepad's game stored ${JSON.stringify(scores.toString('latin1'))}`);
      await context.close();
    },
  };
}
