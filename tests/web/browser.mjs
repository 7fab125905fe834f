// Shared by the browser tests and the page's measurements: a static server for the page, headless
// Chromium through puppeteer-core, key tokens typed as a player would, the canvas read back, and the
// tests' checks (expect, expectScreen) with the failure they throw.
// SPDX-License-Identifier: GPL-2.0-or-later
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

// A test's failure: its message says what differs, with no stack.
export class Mismatch extends Error {}

// Waits up to `timeout` ms for the canvas to show the runner's screen for `tokens`; on a mismatch
// writes web-NAME-expected.png and web-NAME-actual.png into the current folder.
export async function expectScreen(page, name, expected, { which = 'screen', timeout = 10000 } = {}) {
  const deadline = Date.now() + timeout;
  let result;
  do {
    result = await compareCanvas(page, expected.png, which);
    if (result.same) return;
    await sleep(100);
  } while (Date.now() < deadline);
  fs.writeFileSync(`web-${name}-expected.png`, Buffer.from(expected.png, 'base64'));
  if (result.actual) fs.writeFileSync(`web-${name}-actual.png`, Buffer.from(result.actual.split(',')[1], 'base64'));
  throw new Mismatch(`${name}: the canvas differs from the runner: ${result.why} (see web-${name}-{expected,actual}.png in ${process.cwd()})`);
}

export function expect(condition, message) {
  if (!condition) throw new Mismatch(message);
}

// The page's score file, bytes (empty where there is none).
export const pageScores = (page, folder = '/vantorisk') => page.evaluate((folder) => {
  try {
    return Array.from(FS.readFile(folder + '/scores.dat'));
  } catch (e) {
    return [];
  }
}, folder).then((bytes) => Buffer.from(bytes));

export function loadPuppeteer(modulesFolder) {
  return createRequire(path.join(path.resolve(modulesFolder), 'index.js'))('puppeteer-core');
}

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the page's folder on 127.0.0.1 at a free port; resolves to { url, requests, close }. `overrides`
// maps a file's name (as 'sw.js') to the text served in its place, read at each request.
export function servePage(folder, overrides = {}) {
  const requests = [];  // every path asked for, in order
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const own = overrides[name === '/' ? 'index.html' : name.slice(1)];
    if (own !== undefined) {
      response.writeHead(200, { 'Content-Type': kTypes[path.extname(name === '/' ? 'index.html' : name)] || 'text/plain' });
      response.end(own);
      return;
    }
    const file = path.join(folder, name === '/' ? 'index.html' : path.normalize(name));
    if (!file.startsWith(path.resolve(folder)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      console.log(`the page asked for ${name}, which it does not have`);
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        close: () => {
          server.close();
          server.closeAllConnections();
        },
      });
    });
  });
}

// Chromium refuses a socket path over 107 bytes, and keeps its socket in TMPDIR/org.chromium.Chromium.XXXXXX/.
const kLongestBrowserTmpdir = 107 - '/org.chromium.Chromium.XXXXXX/SingletonSocket'.length;

// A new folder for a browser's profile, which is its TMPDIR too: in TMPDIR where the socket's path fits, else
// (a deep TMPDIR) in /tmp.
function makeBrowserFolder(prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  if (folder.length <= kLongestBrowserTmpdir) return folder;
  fs.rmdirSync(folder);
  return fs.mkdtempSync(path.join('/tmp', prefix));
}

// Debian's Chromium, headless, in a profile of its own that is thrown away afterwards.
export async function launchBrowser(puppeteer) {
  const profile = makeBrowserFolder('vantorisk-chromium-');
  const args = ['--headless', '--disable-gpu', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    // A host name that is not localhost, for the page served over plain HTTP from an origin that is not secure.
    '--host-resolver-rules=MAP vantorisk.test 127.0.0.1'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args, pipe: true,
    env: { ...process.env, TMPDIR: profile },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs `run(item)` for every item, at most `lanes` at once (each in a browser context of its own, so they
// share nothing), waits for all of them, and then fails with every failure's message, in the items' order.
export async function sideBySide(items, run, lanes = items.length) {
  const results = new Array(items.length);
  let next = 0;
  const lane = async () => {
    while (next < items.length) {
      const at = next++;
      results[at] = await run(items[at]).then(() => null, (error) => error);
    }
  };
  await Promise.all(Array.from({ length: Math.min(lanes, items.length) }, lane));
  const failures = results.filter(Boolean);
  if (failures.length === 1) throw failures[0];
  if (failures.length) {
    throw new Mismatch(failures.map((error) => (error instanceof Mismatch ? error.message : error.stack)).join('; '));
  }
}

// The browser's code of each key name, from the runner's one table (--key-names: NAME X11 WEB).
let keyCodes = null;
export function loadKeyNames(replay) {
  keyCodes = new Map();
  for (const line of execFileSync(replay, ['--key-names'], { encoding: 'utf8' }).split('\n')) {
    const [name, , web] = line.split('\t');
    if (web) keyCodes.set(name.toLowerCase(), web);
  }
}

export function browserKey(token) {
  if ([...token].length === 1) return token;
  if (!keyCodes) loadKeyNames(process.env.VANTORISK_REPLAY || 'build/vantorisk-replay');
  const name = keyCodes.get(token.toLowerCase());
  if (!name) throw new Error(`no browser key for the token '${token}' in vantorisk-replay --key-names`);
  return name;
}

// Types the runner's tokens; wait:S pauses, gap:S sets the pause between keys (default 0.05 s).
export async function typeTokens(page, tokens) {
  let gap = 50;
  for (const token of tokens.split(/\s+/).filter(Boolean)) {
    if (token.startsWith('wait:')) await sleep(1000 * Number(token.slice(5)));
    else if (token.startsWith('gap:')) gap = 1000 * Number(token.slice(4));
    else {
      await page.keyboard.press(browserKey(token));
      await sleep(gap);
    }
  }
}

// Types the tokens into the page with its tab in front of its window, as a player types into the window
// in front. A tab behind another is given animation frames as seldom as once a second, and the game
// shows each screen for a frame before it reads on: typed into from behind, a tab keeps no pace.
export async function typeInFront(page, tokens) {
  await page.bringToFront();
  await typeTokens(page, tokens);
}

// Where a page's game stands, for a wait that timed out: its frames, the keys and screens still queued,
// how long ago it last painted, whether the browser shows it, and its last words in the console.
export async function promptState(page) {
  const state = await page.evaluate(() => JSON.stringify({
    frames: Module.vantorisk.frames, forever: Module.vantorisk.forever, ended: Module.vantorisk.ended,
    keysQueued: Module.vantoriskControls.keys.length, screensQueued: Module.vantoriskPicture.queue.length,
    sinceLastFrame: Math.round(performance.now() - window.vantoriskFrameTimes.at(-1)),
    shown: Object.getOwnPropertyDescriptor(Document.prototype, 'visibilityState').get.call(document),
  }));
  return `${state}; console: ${JSON.stringify(page.console.slice(-10))}`;
}

// What `vantorisk-replay --screenshot` shows after `tokens`, as a base64 PNG; the data folder is kept.
export function replayScreen(replay, tokens, dataFolder) {
  const folder = dataFolder || fs.mkdtempSync(path.join(os.tmpdir(), 'vantorisk-replay-'));
  const shot = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vantorisk-shot-')), 'screen.png');
  const out = execFileSync(replay, ['--data-dir', folder, '--screenshot', shot, ...tokens.split(/\s+/).filter(Boolean)],
    { encoding: 'utf8' });
  const png = fs.readFileSync(shot).toString('base64');
  fs.rmSync(path.dirname(shot), { recursive: true, force: true });
  return { png, ended: out.trim().split('\n').pop(), folder };
}

// Every frame `vantorisk-replay --frames` presents for `tokens`, as base64 PNGs in order.
export function replayFrames(replay, tokens) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vantorisk-frames-'));
  const data = path.join(folder, 'data'), shots = path.join(folder, 'shots');
  fs.mkdirSync(data);
  fs.mkdirSync(shots);
  execFileSync(replay, ['--data-dir', data, '--frames', shots, ...tokens.split(/\s+/).filter(Boolean)], { encoding: 'utf8' });
  const frames = fs.readdirSync(shots).sort().map((name) => fs.readFileSync(path.join(shots, name)).toString('base64'));
  fs.rmSync(folder, { recursive: true, force: true });
  return frames;
}

// Compares the canvas (or the first frame the page showed, kept by the page's frame hook) with a
// PNG, pixel for pixel; returns { same, why, actual } with the canvas as a data URL on a mismatch.
export function compareCanvas(page, pngBase64, which = 'screen') {
  return page.evaluate(async (b64, which) => {
    const image = await window.vantoriskReadPng(b64);
    const source = which === 'first' ? window.vantoriskFirstFrame : document.getElementById('screen');
    if (!source) return { same: false, why: 'no frame was shown' };
    if (source.width !== image.width || source.height !== image.height)
      return { same: false, why: `the canvas is ${source.width} x ${source.height}, the runner's screen ${image.width} x ${image.height}` };
    const expected = image.data;
    // The page's own canvas is read as it shows (a WebGL canvas keeps no pixels between frames).
    const actual = which === 'first' ? source.getContext('2d').getImageData(0, 0, source.width, source.height).data
      : Module.vantoriskPicture.pixels().data;
    let differing = 0;
    for (let i = 0; i < actual.length; i += 4)
      if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] || actual[i + 2] !== expected[i + 2]) ++differing;
    let shown = '';
    if (differing) {
      const scratch = document.createElement('canvas');
      scratch.width = source.width;
      scratch.height = source.height;
      scratch.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(actual), source.width, source.height), 0, 0);
      shown = scratch.toDataURL('image/png');
    }
    return { same: differing === 0, why: `${differing} pixels differ`, actual: shown };
  }, pngBase64, which);
}

// Opens the page at its own size (?scale=1) with a hook that keeps a copy of the first frame, and the
// tests' helpers in the page: window.vantoriskReadPng decodes a PNG, window.vantoriskHash hashes pixels.
// The picture is drawn by `canvas` ('webgl' even where the browser only emulates it, '' the page's choice).
// `window`: in a window of its own, so the pages opened before it stay shown.
export async function openPage(context, url, { beforeLoad, canvas = 'webgl', window = false } = {}) {
  const page = await context.newPage(window ? { type: 'window' } : undefined);
  page.errors = [];
  page.console = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('console', (message) => page.console.push(message.text()));
  await page.setViewport({ width: 800, height: 640 });
  await page.evaluateOnNewDocument((canvas) => {
    window.vantoriskCanvas = canvas;  // ?canvas= in the address still decides
    window.vantoriskFrameTimes = [];
    window.vantoriskOnFrame = (canvas, number) => {
      window.vantoriskFrameTimes.push(performance.now());
      if (number !== 1) return;
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      copy.getContext('2d').drawImage(canvas, 0, 0);
      window.vantoriskFirstFrame = copy;
    };
    // A PNG (base64) decoded in the page, as ImageData.
    window.vantoriskReadPng = async (b64) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + b64;
      await image.decode();
      const scratch = document.createElement('canvas');
      scratch.width = image.width;
      scratch.height = image.height;
      scratch.getContext('2d').drawImage(image, 0, 0);
      return scratch.getContext('2d').getImageData(0, 0, image.width, image.height);
    };
    // A hash of RGBA pixels, their red, green and blue bytes.
    window.vantoriskHash = (data) => {
      let h = 2166136261;
      for (let i = 0; i < data.length; i += 4) h = Math.imul(h ^ (data[i] | data[i + 1] << 8 | data[i + 2] << 16), 16777619);
      return h >>> 0;
    };
  }, canvas);
  if (beforeLoad) await beforeLoad(page);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

export async function waitForFrames(page, count = 1, timeout = 10000) {
  await page.waitForFunction((count) => Module.vantorisk && Module.vantorisk.frames >= count, { timeout }, count);
}

// Compares two PNGs (base64) pixel for pixel in the page; returns { same, why }.
export function comparePngs(page, aBase64, bBase64) {
  return page.evaluate(async (a, b) => {
    const [x, y] = [await window.vantoriskReadPng(a), await window.vantoriskReadPng(b)];
    if (x.width !== y.width || x.height !== y.height)
      return { same: false, why: `${x.width} x ${x.height} against ${y.width} x ${y.height}` };
    let differing = 0;
    for (let i = 0; i < x.data.length; i += 4)
      if (x.data[i] !== y.data[i] || x.data[i + 1] !== y.data[i + 1] || x.data[i + 2] !== y.data[i + 2]) ++differing;
    return { same: differing === 0, why: `${differing} pixels differ` };
  }, aBase64, bBase64);
}

// Makes the page believe its tab was hidden or shown again, as a switch of tabs does.
export function setHidden(page, hidden) {
  return page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}
