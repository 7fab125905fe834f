// The page for a player who cannot see it: axe-core finds nothing at any screen on a desktop or a touch
// page, the live region (read back from Chromium's accessibility tree) says what the runner's transcript
// holds for the same keys and where the figure stands, and the speech switch turns it off and on.
// SPDX-License-Identifier: GPL-2.0-or-later
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { expect, openPage, sideBySide, sleep, typeTokens, waitForFrames } from './browser.mjs';

const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const kFigure = /^row \d+, column \d+$/;

// The runner's texts for `tokens`, trimmed, each with its cell: [{ cell, text }].
function transcript(replay, tokens) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorisk-speech-'));
  const out = execFileSync(replay, ['--data-dir', folder, '--transcript', ...tokens.split(/\s+/).filter(Boolean)],
    { encoding: 'utf8' });
  fs.rmSync(folder, { recursive: true, force: true });
  return out.split('\n').filter((line) => line.startsWith('text ')).map((line) => {
    const [, cell, text] = /^text (\d+,\d+): (.*)$/.exec(line);
    return { cell, text: text.replace(/\\\\/g, '\\').trim() };
  }).filter((line) => line.text !== '');
}

// What the page should say, key by key: the runner's texts less those that stand at the same cell on
// the screen before. A key's texts start a new screen, and so does a text at a cell its screen already
// wrote (a turn drawn twice for one key).
function expectedSpeech(replay, steps) {
  const said = [];
  let before = new Map(), current = new Map(), keys = '', done = 0;
  const newScreen = () => {
    if (current.size) before = current;
    current = new Map();
  };
  for (const step of steps) {
    keys += ' ' + step;
    const lines = transcript(replay, keys);
    const fresh = lines.slice(done);
    done = lines.length;
    if (fresh.length) newScreen();
    for (const { cell, text } of fresh) {
      if (current.has(cell)) newScreen();
      current.set(cell, text);
      if (before.get(cell) !== text) said.push(text);
    }
  }
  return said;
}

// The speech's two live regions as Chromium's accessibility tree has them, a list of lines each:
// { polite: [...], assertive: [...] }.
async function liveRegions(cdp) {
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const property = (node, name) => ((node.properties || []).find((p) => p.name === name) || { value: {} }).value.value;
  const text = (node) => (node.role && node.role.value === 'StaticText' ? node.name.value
    : (node.childIds || []).map((id) => byId.get(id)).filter(Boolean).map(text).join(''));
  const regions = { polite: [], assertive: [] };
  const names = { 'What the game writes': 'polite', 'How the run ends': 'assertive' };
  for (const node of nodes) {
    const which = names[node.name && node.name.value];
    if (!which) continue;
    expect(property(node, 'live') === which, `the region '${node.name.value}' is ${property(node, 'live')}, not ${which}`);
    regions[which] = (node.childIds || []).map((id) => text(byId.get(id)));
  }
  return regions;
}

async function runAxe(page, modulesFolder) {
  if (!(await page.evaluate(() => typeof window.axe === 'object')))
    await page.addScriptTag({ path: path.join(modulesFolder, 'axe-core', 'axe.min.js') });
  return page.evaluate(async () => {
    // Every rule, those axe-core calls experimental and the enhanced contrast among them.
    const rules = Object.fromEntries(window.axe.getRules().map((rule) => [rule.ruleId, { enabled: true }]));
    const result = await window.axe.run(document, { rules, resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id} (${v.tags.join(' ')}) at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

// web.sh's server (tools/serve-page.py) on a free port for `folder`; resolves to { url, close }.
function startPageServer(folder) {
  const script = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'tools', 'serve-page.py');
  const server = spawn('python3', [script, folder, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.stdout.once('data', (data) => {
      const port = /port (\d+)/.exec(String(data))[1];
      resolve({ url: `http://127.0.0.1:${port}/`, close: () => server.kill() });
    });
  });
}

// One GET: { status, headers, body } with the body as sent (not decoded).
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

const decoded = (response) => (response.headers['content-encoding'] === 'br' ? zlib.brotliDecompressSync(response.body)
  : response.headers['content-encoding'] === 'gzip' ? zlib.gunzipSync(response.body) : response.body);

export function a11yTests({ replay, modulesFolder, pageFolder }) {
  return {
    // Every rule of axe-core, best practices and experimental ones included, at each screen of a game on a keyboard's page and
    // on a phone's (where the touch keys and the name field show).
    async axeFindsNothingAtAnyScreen(browser, url) {
      const screens = [['', 'the title'], ['x', 'the menu'], ['1 Left', 'a game'], ['Esc', 'the name prompt'],
        ['A n n Enter 2', 'the score list'], ['x 4', 'the farewell']];
      // The two pages side by side, each in a browser context of its own, what each found listed in turn.
      const pages = [[null, 'desktop', []], [kPhone, 'touch', []]];
      await sideBySide(pages, async ([viewport, kind, found]) => {
        const context = await browser.createBrowserContext();
        const page = await openPage(context, url, { beforeLoad: viewport ? (page) => page.setViewport(viewport) : undefined });
        await waitForFrames(page);
        for (const [keys, name] of screens) {
          await typeTokens(page, keys);
          await sleep(300);
          for (const violation of await runAxe(page, modulesFolder)) found.push(`${kind}, ${name}: ${violation}`);
        }
        await context.close();
      });
      const found = pages.flatMap(([, , found]) => found);
      expect(found.length === 0, `axe-core found:\n  ${found.join('\n  ')}`);
    },

    // A whole game, read from the accessibility tree after each key: the live region only grows, says the
    // runner's texts in order (a screen written again over itself said once), and the farewell at once.
    async speechSaysTheTranscript(browser, url) {
      const steps = ['x', '5', '1', 'Left', 'Down', 'Left', 'x', 'Up', 'Left', 'Esc', 'A', 'n', 'n', 'Enter', '2', 'x', '4'];
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      const cdp = await page.createCDPSession();
      await waitForFrames(page);
      let heard = [];
      for (const step of steps) {
        await typeTokens(page, step);
        await sleep(step === 'Left' || step === 'Up' ? 200 : 400);
        const now = (await liveRegions(cdp)).polite;
        expect(heard.every((line, i) => now[i] === line),
          `after '${step}' the live region no longer begins with what it said before:\n  ${heard.join('\n  ')}\nnow:\n  ${now.join('\n  ')}`);
        heard = now;
      }
      await page.waitForFunction(() => Module.vantorisk.ended !== '', { timeout: 5000 });
      const regions = await liveRegions(cdp);
      const said = regions.polite.filter((line) => !kFigure.test(line)).concat(regions.assertive);
      const expected = expectedSpeech(replay, steps);
      const first = said.findIndex((line, i) => line !== expected[i]);
      expect(first < 0 && said.length === expected.length, `the page said, from line ${first + 1}:\n  ` +
        `${said.slice(first, first + 6).join('\n  ')}\nwhere the runner's transcript has:\n  ${expected.slice(first, first + 6).join('\n  ')}`);
      const farewell = transcript(replay, steps.join(' ')).slice(-2).map((line) => line.text);
      expect(JSON.stringify(regions.assertive) === JSON.stringify(farewell),
        `the assertive region said ${JSON.stringify(regions.assertive)}, not the farewell ${JSON.stringify(farewell)}`);
      expect(page.errors.length === 0, `the page threw: ${page.errors.join('; ')}`);
      await context.close();
    },

    // After each move the figure's row and column, once: a step against the edge moves nothing and says
    // nothing new. The switch stops the speech and starts it again, and hands the keys back to the game.
    async speechSaysWhereTheFigureStands(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      const cdp = await page.createCDPSession();
      await waitForFrames(page);
      const figures = async () => (await liveRegions(cdp)).polite.filter((line) => kFigure.test(line));
      await typeTokens(page, 'x 1 Left Down Right Right');
      await sleep(300);
      const walk = await figures();
      const expected = ['row 1, column 13', 'row 1, column 12', 'row 2, column 12', 'row 2, column 13'];
      expect(JSON.stringify(walk) === JSON.stringify(expected), `after 'x 1 Left Down Right Right' the page said ${JSON.stringify(walk)}`);
      await page.click('#speech-switch');
      const off = await page.evaluate(() => [document.getElementById('speech-switch').textContent,
        document.activeElement && document.activeElement.id]);
      expect(off[0] === 'Speech off' && off[1] === 'screen', `the switch shows '${off[0]}' and the focus is on '${off[1]}'`);
      await typeTokens(page, 'Down');
      await sleep(300);
      expect((await figures()).length === expected.length, 'the page spoke with the speech switched off');
      await page.click('#speech-switch');
      await typeTokens(page, 'Left');
      await sleep(300);
      const last = (await figures()).pop();
      expect(last === 'row 3, column 12', `with the speech on again the page said '${last}', not 'row 3, column 12'`);
      await context.close();
    },
  
    // The picture is named as what it is and how to play, and once Tab has moved the focus the picture
    // shows a ring when the focus comes back to it (at the start its box grows from nothing, unringed).
    async pictureShowsItsNameAndFocus(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      await waitForFrames(page);
      const ring = () => page.evaluate(() => [document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]);
      const [id, atStart] = await ring();
      expect(id === 'screen' && atStart === 'none', `at the start the focus is on '${id}' with a ${atStart} outline`);
      const named = await page.evaluate(() => [document.getElementById('screen').getAttribute('role'),
        document.getElementById('screen').getAttribute('aria-label')]);
      expect(named[0] === 'application' && /arrow keys move/.test(named[1]), `the picture is a '${named[0]}' named '${named[1]}'`);
      await page.keyboard.press('Tab');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      const [back, after] = await ring();
      expect(back === 'screen' && after === 'solid', `after Tab and Shift+Tab the focus is on '${back}' with a ${after} outline`);
      await context.close();
    },

    // web.sh's server sends each file precompressed as the browser takes it (Brotli where the build made
    // it, else gzip, else as it is), keeps the files the page names by their hashes for a year and asks
    // again for the page itself; each hash is the file's own, so a new build is never hidden by an old one.
    async webServerSendsCompressedCachedFiles(browser) {
      const server = await startPageServer(pageFolder);
      const brotli = fs.existsSync(path.join(pageFolder, 'vantorisk.wasm.br'));
      try {
        const page = await get(server.url, { 'Accept-Encoding': 'gzip, deflate, br' });
        const html = fs.readFileSync(path.join(pageFolder, 'index.html'));
        expect(page.status === 200 && page.headers['content-encoding'] === (brotli ? 'br' : 'gzip'),
          `the page came ${page.status} with Content-Encoding ${page.headers['content-encoding']}`);
        expect(decoded(page).equals(html), 'the page sent compressed is not index.html');
        expect(page.headers['cache-control'] === 'no-cache', `the page is cached as '${page.headers['cache-control']}'`);
        const again = await get(server.url, { 'Accept-Encoding': 'gzip, deflate, br', 'If-None-Match': page.headers.etag });
        expect(again.status === 304 && again.body.length === 0, `asked again with its ETag the page came ${again.status}`);
        const named = [...html.toString().matchAll(/"([\w.-]+)\?v=([0-9a-f]+)"/g)].map((m) => [m[1], m[2]]);
        const names = [...new Set(named.map(([name]) => name))].sort();
        expect(JSON.stringify(names) === JSON.stringify(['icon-256.png', 'icon-48.png', 'vantorisk.js', 'vantorisk.wasm']),
          `the page names ${JSON.stringify(names)} by their hashes`);
        for (const [name, hash] of named) {
          const file = fs.readFileSync(path.join(pageFolder, name));
          const own = crypto.createHash('sha256').update(file).digest('hex').slice(0, hash.length);
          expect(hash === own, `the page names ${name} by the hash ${hash}, the file's is ${own}`);
          const sent = await get(`${server.url}${name}?v=${hash}`, { 'Accept-Encoding': 'gzip' });
          const encoding = name.endsWith('.png') ? undefined : 'gzip';
          expect(sent.headers['content-encoding'] === encoding, `${name} came with Content-Encoding ${sent.headers['content-encoding']}`);
          expect(decoded(sent).equals(file), `${name} as sent is not the file`);
          expect(sent.headers['cache-control'] === 'public, max-age=31536000, immutable',
            `${name}?v=${hash} is cached as '${sent.headers['cache-control']}'`);
          expect(sent.headers.vary === 'Accept-Encoding', `${name} does not vary with Accept-Encoding`);
        }
        const plain = await get(`${server.url}vantorisk.js`);
        expect(!plain.headers['content-encoding'] && plain.body.equals(fs.readFileSync(path.join(pageFolder, 'vantorisk.js'))),
          'a client that takes no compression is sent vantorisk.js compressed');
        const outside = await get(`${server.url}..%2f..%2fetc%2fpasswd`);
        expect(outside.status === 404, `a path out of the folder came ${outside.status}`);
        // The page plays from it: the module arrives compressed and the title shows.
        const context = await browser.createBrowserContext();
        const tab = await openPage(context, server.url + '?scale=1', {
          beforeLoad: (tab) => tab.on('response', (response) => {
            if (response.url().includes('vantorisk.wasm')) tab.wasmEncoding = response.headers()['content-encoding'];
          }),
        });
        await waitForFrames(tab);
        expect(tab.wasmEncoding === (brotli ? 'br' : 'gzip'), `the browser got the module with Content-Encoding ${tab.wasmEncoding}`);
        await context.close();
      } finally {
        server.close();
      }
    },
  };
}
