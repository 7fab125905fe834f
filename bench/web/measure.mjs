// The page's timings in headless Chromium; see measure.sh. Prints one line per figure, and with
// --json FILE writes them as one JSON object for bench/web/abba.sh; --canvas webgl or 2d takes
// that path (default: the page's own choice); --first-frame measures only the first title frame
// cold (for bench/figures.sh).
// SPDX-License-Identifier: GPL-2.0-or-later
import fs from 'node:fs';
import { launchBrowser, loadPuppeteer, openPage, servePage, sleep, typeTokens, waitForFrames } from '../../tests/web/browser.mjs';

const args = process.argv.slice(2);
const jsonAt = args.indexOf('--json');
const jsonFile = jsonAt >= 0 ? args.splice(jsonAt, 2)[1] : '';
const canvasAt = args.indexOf('--canvas');
const canvas = canvasAt >= 0 ? args.splice(canvasAt, 2)[1] : '';
const onlyFirstFrame = args.includes('--first-frame');
if (onlyFirstFrame) args.splice(args.indexOf('--first-frame'), 1);
const [pageFolder, modulesFolder, loadsText] = args;
const loads = Number(loadsText || 5);
const puppeteer = loadPuppeteer(modulesFolder);
// The floor page beside the game's: the least any page pays to show the title's steps.
const server = await servePage(pageFolder, { 'floor.html': fs.readFileSync(new URL('floor.html', import.meta.url), 'utf8') });
const browser = await launchBrowser(puppeteer);
const hz = 100;  // USER_HZ: /proc/PID/stat counts CPU time in these
const kSizes = [[1280, 1024], [1920, 1080], [3840, 2160]];
const kWalk = 180 * 22 * 2048 / 1193182;  // 180 title steps: 6.7970 s
const figures = {};

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const range = (values, digits = 1) => `${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)}`;
const deviation = (values) => {
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  return Math.sqrt(values.reduce((a, b) => a + (b - mean) ** 2, 0) / values.length);
};

// CPU ticks of the browser and every process under it (the GPU process's software rendering included).
function browserTicks(rootPid) {
  const children = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  let total = 0;
  const stack = [rootPid];
  while (stack.length) {
    const pid = stack.pop();
    total += ticks.get(pid) || 0;
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

// The browser's CPU ticks and the frames shown over `ms` on the floor page (in a context of its
// own, `query` added to its address), `settle` ms after its start.
async function onFloorPage(width, height, query, settle, ms) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width, height });
  await page.goto(server.url + 'floor.html' + query);
  await sleep(settle);
  const ticks = browserTicks(browser.process().pid), frames = await page.evaluate(() => window.floorFrames);
  await sleep(ms);
  const seen = { ticks: browserTicks(browser.process().pid) - ticks, frames: (await page.evaluate(() => window.floorFrames)) - frames };
  await context.close();
  return seen;
}

// Notes each key event's time stamp, beside the frame times openPage's hook keeps.
const noteKeys = (page) => page.evaluateOnNewDocument(() => {
  window.vantoriskKeyTimes = [];
  window.addEventListener('keydown', (event) => window.vantoriskKeyTimes.push(event.timeStamp), true);
});

try {
  const pid = browser.process().pid;
  // Navigation to the first title frame, in a fresh context each time (nothing cached).
  const firstFrames = [];
  for (let i = 0; i < loads; ++i) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, server.url, { canvas });
    await waitForFrames(page);
    firstFrames.push(await page.evaluate(() => Module.vantorisk.firstFrameAt));
    await context.close();
  }
  figures.firstFrameMs = median(firstFrames);
  figures.firstFrames = firstFrames;
  console.log(`navigation to the first title frame: median ${median(firstFrames).toFixed(1)} ms (${range(firstFrames)} ms over ${loads} loads)`);
  if (onlyFirstFrame) {
    if (jsonFile) fs.writeFileSync(jsonFile, JSON.stringify(figures));
  } else {
    await laterFigures(pid);
  }
} finally {
  await browser.close();
  server.close();
}

// Every other figure: a later visit, the title and the keys at each size, the idle menu.
async function laterFigures(pid) {
  // A later visit, the page's files from the service worker's cache.
  {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, server.url, { canvas });
    await waitForFrames(page);
    // A build without a service worker registers none: after 5 s it has no later-visit figure.
    const cached = await page.evaluate(() => 'serviceWorker' in navigator && Promise.race([
      navigator.serviceWorker.ready.then(() => new Promise((resolve) => {
        if (navigator.serviceWorker.controller) resolve(true);
        else navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true));
      })),
      new Promise((resolve) => setTimeout(() => resolve(false), 5000)),
    ]));
    if (cached) {
      const again = [];
      for (let i = 0; i < loads; ++i) {
        await page.reload({ waitUntil: 'load' });
        await waitForFrames(page);
        again.push(await page.evaluate(() => Module.vantorisk.firstFrameAt));
      }
      figures.cachedFirstFrameMs = median(again);
      console.log(`a later visit, from the service worker's cache: median ${median(again).toFixed(1)} ms (${range(again)} ms over ${loads} loads)`);
    } else {
      console.log('a later visit: this build has no service worker, so no figure');
    }
    await context.close();
  }

  for (const [width, height] of kSizes) {
    const size = `${width}x${height}`;
    const context = await browser.createBrowserContext();
    const page = await openPage(context, server.url, {
      canvas,
      beforeLoad: async (page) => {
        await page.setViewport({ width, height });
        await noteKeys(page);
      },
    });
    await waitForFrames(page, 30);
    // The walking title: the browser's CPU over 8 s against the frames it presented.
    const ticksBefore = browserTicks(pid);
    const metricsBefore = await page.metrics();
    const framesBefore = await page.evaluate(() => Module.vantorisk.frames);
    await sleep(8000);
    const ticks = browserTicks(pid) - ticksBefore;
    const mainThread = (await page.metrics()).TaskDuration - metricsBefore.TaskDuration;
    const frames = (await page.evaluate(() => Module.vantorisk.frames)) - framesBefore;
    const times = (await page.evaluate(() => window.vantoriskFrameTimes)).slice(20);
    if (width === 1280) {
      figures.picture = await page.evaluate(() => (Module.vantoriskPicture ? Module.vantoriskPicture.kind : 'the 2D canvas, scaled in the program'));
      console.log(`the picture drawn by: ${figures.picture}`);
    }
    const steps = times.slice(1).map((t, i) => t - times[i]);
    const walks = [];
    for (let start = 0; start + 180 < times.length; ++start) walks.push((times[start + 180] - times[start]) / 1000);
    const walkError = Math.max(...walks.map((w) => Math.abs(w - kWalk))) * 1000;
    figures[`titleCpuMs${size}`] = ticks * 1000 / hz / frames;
    figures[`titleCore${size}`] = 100 * ticks / hz / 8;
    figures[`titleMainMs${size}`] = mainThread * 1000 / frames;
    figures[`stepSdMs${size}`] = deviation(steps);
    figures[`walkErrorMs${size}`] = walkError;
    console.log(`${size} title: ${(ticks * 1000 / hz / frames).toFixed(2)} ms of the browser's CPU a frame ` +
      `(${(100 * ticks / hz / 8).toFixed(1)} % of a core, ${frames} frames in 8 s), ${(mainThread * 1000 / frames).toFixed(2)} ms ` +
      `of it on the page's main thread; steps ${deviation(steps).toFixed(2)} ms ` +
      `standard deviation (${range(steps)} ms); 180 steps ${range(walks, 4)} s over ${walks.length} windows, ` +
      `at most ${walkError.toFixed(2)} ms from ${kWalk.toFixed(4)} s`);

    // Key event to changed canvas: menu "2" to the list and "x" back, in turns.
    await typeTokens(page, 'x');
    await sleep(500);
    await page.evaluate(() => {
      window.vantoriskKeyTimes = [];
      window.vantoriskFrameTimes = [];
    });
    for (let i = 0; i < 15; ++i) {
      for (const key of ['2', 'x']) {
        await page.keyboard.press(key);
        await sleep(250);
      }
    }
    const [keys, shown] = await page.evaluate(() => [window.vantoriskKeyTimes, window.vantoriskFrameTimes]);
    const latencies = keys.map((k) => shown.find((t) => t >= k) - k).filter((l) => Number.isFinite(l));
    figures[`keyMedianMs${size}`] = median(latencies);
    figures[`keyMaxMs${size}`] = Math.max(...latencies);
    console.log(`${size} key to changed canvas: median ${median(latencies).toFixed(2)} ms, max ${Math.max(...latencies).toFixed(2)} ms ` +
      `over ${latencies.length} keys`);

    if (width === 1280) {
      await sleep(1000);
      const before = browserTicks(pid);
      const framesIdle = await page.evaluate(() => Module.vantorisk.frames);
      await sleep(10000);
      const used = browserTicks(pid) - before;
      const framesAfter = await page.evaluate(() => Module.vantorisk.frames);
      figures.idleCore = 100 * used / hz / 10;
      figures.idleFrames = framesAfter - framesIdle;
      console.log(`menu waiting 10 s: the browser's processes used ${used} clock ticks, ${(100 * used / hz / 10).toFixed(2)} % of a core; ${framesAfter - framesIdle} frames presented`);
      // The same wait on the floor page drawn once, settled after its start as the menu is.
      const stillUsed = (await onFloorPage(width, height, '?still', 5000, 10000)).ticks;
      figures.idleFloorCore = 100 * stillUsed / hz / 10;
      console.log(`the floor page drawn once, waiting 10 s beside it: ${stillUsed} clock ticks, ${figures.idleFloorCore.toFixed(2)} % of a core`);
    }
    await context.close();

    // The floor page at the same size, over as long.
    const floor = await onFloorPage(width, height, '', 1000, 8000);
    const floorMs = floor.ticks * 1000 / hz / floor.frames;
    figures[`floorCpuMs${size}`] = floorMs;
    figures[`aboveFloorMs${size}`] = figures[`titleCpuMs${size}`] - floorMs;
    console.log(`${size} floor page (a 320 x 200 canvas changed at each step): ${floorMs.toFixed(2)} ms of the browser's CPU a frame; ` +
      `the title ${figures[`aboveFloorMs${size}`].toFixed(2)} ms above it`);
  }
  if (jsonFile) fs.writeFileSync(jsonFile, JSON.stringify(figures));
}
