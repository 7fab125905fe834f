// The page's timings in headless Chromium; see measure.sh.
import fs from 'node:fs';
import { launchBrowser, loadPuppeteer, openPage, servePage, sleep, typeTokens, waitForFrames } from '../../tests/web/browser.mjs';

const [pageFolder, modulesFolder, loadsText] = process.argv.slice(2);
const loads = Number(loadsText || 5);
const puppeteer = loadPuppeteer(modulesFolder);
const server = await servePage(pageFolder);
const browser = await launchBrowser(puppeteer);
const hz = 100;  // USER_HZ: /proc/PID/stat counts CPU time in these

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `${Math.min(...values).toFixed(1)}–${Math.max(...values).toFixed(1)}`;

// CPU ticks of the browser and every process under it.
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

try {
  // Navigation to the first title frame, in a fresh context each time (nothing cached).
  const firstFrames = [];
  for (let i = 0; i < loads; ++i) {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, server.url);
    await waitForFrames(page);
    firstFrames.push(await page.evaluate(() => Module.vantorisk.firstFrameAt));
    await context.close();
  }
  console.log(`navigation to the first title frame: median ${median(firstFrames).toFixed(1)} ms (${range(firstFrames)} ms over ${loads} loads)`);

  // A later visit, the page's files from the service worker's cache.
  {
    const context = await browser.createBrowserContext();
    const page = await openPage(context, server.url);
    await waitForFrames(page);
    const cached = await page.evaluate(() => 'serviceWorker' in navigator &&
      navigator.serviceWorker.ready.then(() => new Promise((resolve) => {
        if (navigator.serviceWorker.controller) resolve(true);
        else navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true));
      })));
    if (cached) {
      const again = [];
      for (let i = 0; i < loads; ++i) {
        await page.reload({ waitUntil: 'load' });
        await waitForFrames(page);
        again.push(await page.evaluate(() => Module.vantorisk.firstFrameAt));
      }
      console.log(`a later visit, from the service worker's cache: median ${median(again).toFixed(1)} ms (${range(again)} ms over ${loads} loads)`);
    }
    await context.close();
  }

  const context = await browser.createBrowserContext();
  const page = await openPage(context, server.url);
  await waitForFrames(page);
  // The title's walk: one frame per step; 180 steps are one walk there and back.
  await page.waitForFunction(() => window.vantoriskFrameTimes.length >= 200, { timeout: 20000 });
  const times = await page.evaluate(() => window.vantoriskFrameTimes);
  const walks = [];
  for (let start = 1; start + 180 < times.length; start += 5) walks.push((times[start + 180] - times[start]) / 1000);
  console.log(`title, 180 steps: median ${median(walks).toFixed(4)} s (${Math.min(...walks).toFixed(4)}–${Math.max(...walks).toFixed(4)} s over ${walks.length} windows)`);

  await typeTokens(page, 'x');
  await sleep(1000);
  const pid = browser.process().pid;
  const before = browserTicks(pid);
  const framesBefore = await page.evaluate(() => Module.vantorisk.frames);
  await sleep(10000);
  const used = browserTicks(pid) - before;
  const framesAfter = await page.evaluate(() => Module.vantorisk.frames);
  console.log(`menu waiting 10 s: the browser's processes used ${used} clock ticks, ${(100 * used / hz / 10).toFixed(2)} % of a core; ${framesAfter - framesBefore} frames presented`);
  await context.close();
} finally {
  await browser.close();
  server.close();
}
