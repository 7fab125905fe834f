// The page's score store against other tabs and other pages of its origin, in headless Chromium: the
// lock across tabs with and without Web Locks (a plain-HTTP host has none), a failed read under the
// lock, foreign entries in the store, another page deleting or upgrading the database, cleared site data.
// SPDX-License-Identifier: GPL-2.0-or-later
import {
  expect, Mismatch, openPage, promptState, setHidden, sideBySide, sleep, typeInFront, typeTokens, waitForFrames,
} from './browser.mjs';

const kFile = '/vantorisk/scores.dat';

// The same page on a host name that is not localhost (launchBrowser maps it to 127.0.0.1): plain HTTP
// there is not a secure origin, so the browser gives it no Web Locks.
export const insecureUrl = (url) => url.replace('127.0.0.1', 'vantorisk.test');

// Removes Web Locks before the page's scripts run, as an origin without them has it.
const withoutWebLocks = (page) => page.evaluateOnNewDocument(() => {
  delete Navigator.prototype.locks;
});

// The origins the store must be safe on: Web Locks, 127.0.0.1 with them taken away, a plain-HTTP host.
const kOrigins = [
  ['with Web Locks', (url) => url, null],
  ['without Web Locks on 127.0.0.1', (url) => url, withoutWebLocks],
  ['on a plain-HTTP host', insecureUrl, null],
];

// What the store holds at `key` as text; '' for nothing, the value's JSON when it is not a file's bytes.
function storedText(page, key = kFile) {
  return page.evaluate((key) => new Promise((resolve, reject) => {
    setTimeout(() => reject(new Error('the store did not answer a read in 5 s')), 5000);
    const request = indexedDB.open('/vantorisk');
    request.onerror = () => reject(new Error(`the store did not open: ${request.error}`));
    request.onsuccess = () => {
      const db = request.result;
      const get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(key);
      get.onsuccess = () => {
        const entry = get.result;
        db.close();
        if (!entry) resolve('');
        else if (ArrayBuffer.isView(entry.contents)) resolve(new TextDecoder('latin1').decode(entry.contents));
        else resolve(JSON.stringify(entry));
      };
    };
  }), key);
}

// Puts `value` at `key` in the store behind the page's back.
function putEntry(page, key, value) {
  return page.evaluate((key, value) => new Promise((resolve, reject) => {
    const request = indexedDB.open('/vantorisk');
    request.onsuccess = () => {
      const db = request.result;
      const transaction = db.transaction(['FILE_DATA'], 'readwrite');
      transaction.objectStore('FILE_DATA').put(value === 'folder' ? { timestamp: new Date(), mode: 16895 }
        : value === 'bytes' ? { timestamp: new Date(), mode: 33206, contents: new TextEncoder().encode('Eve 0 \r\n') }
        : value, key);
      transaction.oncomplete = () => {
        db.close();
        resolve();
      };
      transaction.onabort = () => reject(new Error(`the put was refused: ${transaction.error}`));
    };
  }), key, value);
}

// Resolves once the save of `name`'s record is over: the tab's own copy holds it and its game waits at the
// menu again (a failed save waits at its report, which the callers tell apart by the store and the ending).
function saveIsOver(page, name, timeout) {
  return page.waitForFunction((file, name) => {
    try {
      return new TextDecoder('latin1').decode(FS.readFile(file)).includes(name + ' 0 ') && Module.vantorisk.forever;
    } catch (e) {
      return false;
    }
  }, { timeout }, kFile, name);
}

// Keeps a tab shown and its timers running as a window of its own would.
async function keepActive(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await cdp.send('Page.setWebLifecycleState', { state: 'active' });
  await setHidden(page, false);
}

export function storeTests() {
  // Saves `name` from the menu and waits until the save is over; false if it was not in time.
  async function save(page, name) {
    await typeTokens(page, `x 1 Esc ${[...name].join(' ')}`);
    await page.waitForFunction(() => Module.vantorisk.forever, { timeout: 10000 });
    await page.keyboard.press('Enter');
    return saveIsOver(page, name, 10000).then(() => true, () => false);
  }

  return {
    // Three tabs of one profile saving at once on a plain-HTTP host, which has no Web Locks, keep every
    // record, in every one of 20 trials (four at a time, each in a profile of its own). The tabs draw on
    // the 2D canvas, as a browser without a GPU does: WebGL emulated in software would cost each of them
    // most of a core, and what the trial checks is the store.
    async threeTabsSavingAtOnceWithoutWebLocksKeepEveryRecord(browser, url) {
      const trials = 20, together = 4;
      const names = ['Ann', 'Bob', 'Cy'];
      let kept = 0, lost = '';
      const play = async (trial) => {
        const context = await browser.createBrowserContext();
        const tabs = await Promise.all(names.map(() => openPage(context, insecureUrl(url), { canvas: '2d' })));
        if (trial === 0) {
          const locks = await tabs[0].evaluate(() => 'locks' in navigator);
          expect(!locks, `the page at ${insecureUrl(url)} has Web Locks: it is not the origin without them`);
        }
        for (const tab of tabs) await keepActive(tab);
        await Promise.all(tabs.map((tab) => waitForFrames(tab)));
        // Each tab is typed to its name prompt in front of the others (typeInFront), then all press Enter at once.
        for (const [i, tab] of tabs.entries()) {
          await typeInFront(tab, `x 1 Esc ${[...names[i]].join(' ')}`);
          await tab.waitForFunction(() => Module.vantorisk.forever, { timeout: 10000 }).catch(async () => {
            throw new Mismatch(`trial ${trial}: ${names[i]}'s tab never reached the name prompt: ${await promptState(tab)}`);
          });
        }
        await Promise.all(tabs.map((tab) => tab.keyboard.press('Enter')));
        await Promise.all(tabs.map((tab, i) => saveIsOver(tab, names[i], 10000).catch(() => {})));
        const ended = await Promise.all(tabs.map((tab) => tab.evaluate(() => Module.vantorisk.ended)));
        expect(ended.every((how) => how === ''), `trial ${trial}: a save ended the run: ${JSON.stringify(ended)}`);
        const file = await storedText(tabs[0]);
        if (names.every((name) => file.includes(`${name} 0 \r\n`))) ++kept;
        else lost = file;
        await context.close();
      };
      for (let trial = 0; trial < trials; trial += together)
        await Promise.all(Array.from({ length: together }, (_, k) => play(trial + k)));
      expect(kept === trials, `every record was kept in ${kept} of ${trials} trials; a store that lost one held ${JSON.stringify(lost)}`);
      return `${kept} of ${trials} trials kept all three records`;
    },

    // While one tab holds the score file's lock, no other tab is given it, whatever the origin: another
    // tab's save waits and writes nothing, and goes through once the lock is let go.
    async aHeldLockKeepsEveryOtherTabOut(browser, url) {
      await sideBySide(kOrigins, async ([where, address, beforeLoad]) => {
        const context = await browser.createBrowserContext();
        const holder = await openPage(context, address(url), { beforeLoad });
        const other = await openPage(context, address(url), { beforeLoad, window: true });
        await keepActive(holder);
        await keepActive(other);
        await Promise.all([waitForFrames(holder), waitForFrames(other)]);
        const lock = (page) => page.evaluate((file) => Module.vantoriskStore.lock(file), kFile);
        expect(await lock(holder), `${where}: the first tab was refused the free lock`);
        expect(!(await lock(other)), `${where}: a second tab was given the lock another tab holds`);
        await typeTokens(other, 'x 1 Esc B o b');
        await other.waitForFunction(() => Module.vantorisk.forever, { timeout: 10000 });
        await other.keyboard.press('Enter');
        await sleep(1000);
        const during = await storedText(holder);
        expect(!during.includes('Bob'), `${where}: a tab saved while another held the lock: the store holds ${JSON.stringify(during)}`);
        await holder.evaluate(() => Module.vantoriskStore.unlock());
        await Promise.race([saveIsOver(other, 'Bob', 5000), other.waitForFunction(() => Module.vantorisk.ended !== '', { timeout: 5000 })])
          .catch(() => {});
        const after = await storedText(holder);
        const ended = await other.evaluate(() => Module.vantorisk.ended);
        expect(ended === '' && after === 'Bob 0 \r\n',
          `${where}: once the lock was let go the waiting save ended '${ended}' and the store holds ${JSON.stringify(after)}`);
        expect(await lock(holder), `${where}: the lock was not free again after the save`);
        await context.close();
      });
    },

    // On an origin without Web Locks, a tab whose renewals of the lock record are held back (its timers
    // stalled, as on a busy machine or in a background tab) keeps the lock past the lease while it lives:
    // another tab is refused it, the holder's save goes through, and the lock is free once it lets go.
    async aSlowHolderKeepsTheLock(browser, url) {
      const context = await browser.createBrowserContext();
      const holder = await openPage(context, insecureUrl(url));
      const other = await openPage(context, insecureUrl(url));
      await Promise.all([waitForFrames(holder), waitForFrames(other)]);
      const lock = (page) => page.evaluate((file) => Module.vantoriskStore.lock(file), kFile);
      await holder.evaluate(() => {
        window.setInterval = () => 0;  // the renewal the holder sets as it takes the record never runs
      });
      expect(await lock(holder), 'the free lock was refused');
      await sleep(3000);  // past the lease
      const taken = await lock(other);
      const why = await holder.evaluate((file) => {
        FS.writeFile(file, 'Ann 0 \r\n');
        return Module.vantoriskStore.save(file);
      }, kFile);
      await holder.evaluate(() => Module.vantoriskStore.unlock());
      const freed = await lock(other);
      const file = await storedText(other);
      await context.close();
      expect(!taken, 'a tab was given the lock record of a live tab whose renewals were held back past the lease');
      expect(why === '' && file === 'Ann 0 \r\n', `the slow holder's save ended '${why}' and the store holds ${JSON.stringify(file)}`);
      expect(freed, 'the lock was not free once its slow holder let go');
    },

    // A tab that ends while it holds the lock keeps no other tab out for good.
    async aLockHeldByAClosedTabIsFreedAgain(browser, url) {
      const context = await browser.createBrowserContext();
      const address = insecureUrl(url);
      const holder = await openPage(context, address);
      await waitForFrames(holder);
      expect(await holder.evaluate((file) => Module.vantoriskStore.lock(file), kFile), 'the free lock was refused');
      const cdp = await holder.createCDPSession();
      await Promise.race([cdp.send('Page.crash').catch(() => {}), sleep(2000)]);
      const other = await openPage(context, address);
      await keepActive(other);
      await waitForFrames(other);
      const saved = await save(other, 'Bob');
      const ended = await other.evaluate(() => Module.vantorisk.ended);
      const file = await storedText(other);
      await context.close();
      expect(saved && ended === '' && file === 'Bob 0 \r\n',
        `after the lock's holder crashed a save ended '${ended}' and the store holds ${JSON.stringify(file)}`);
    },

    // A read of the store that fails under the lock ends the save with the table's read failure, and
    // nothing is written: the record another tab stored stays.
    async aFailedReadUnderTheLockWritesNothing(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url, {
        beforeLoad: (page) => page.evaluateOnNewDocument((file) => {
          const get = IDBObjectStore.prototype.get;
          IDBObjectStore.prototype.get = function (key) {
            const request = get.apply(this, arguments);
            if (window.vantoriskFailReads && key === file) this.transaction.abort();
            return request;
          };
        }, kFile),
      });
      await keepActive(page);
      await waitForFrames(page);
      expect(await save(page, 'Ann'), 'the first save did not go through');
      await putEntry(page, kFile, 'bytes');  // another tab's save: Eve alone
      await page.evaluate(() => { window.vantoriskFailReads = true; });
      await typeTokens(page, 'x 1 Esc B o b Enter');
      await page.waitForFunction(() => Module.vantorisk.forever, { timeout: 10000 }).catch(() => {});
      await typeTokens(page, 'x');
      await page.waitForFunction(() => Module.vantorisk.ended !== '', { timeout: 5000 }).catch(() => {});
      const ended = await page.evaluate(() => Module.vantorisk.ended);
      await page.evaluate(() => { window.vantoriskFailReads = false; });
      const file = await storedText(page);
      await context.close();
      expect(file === 'Eve 0 \r\n', `after a failed read under the lock the store holds ${JSON.stringify(file)}, not Eve's record alone`);
      expect(ended === 'failure: Device I/O error', `the save after a failed read ended '${ended}', not the failure 'Device I/O error'`);
    },

    // Whatever another page left in the store, the page starts and saves: an entry that is not a
    // score file is passed over, and the save puts the score file in its place.
    async foreignEntriesInTheStoreLeaveThePageWorking(browser, url) {
      const kinds = [
        ['a value that is not an entry', kFile, 'not bytes'],
        ['contents that are not bytes', kFile, { timestamp: 5, mode: 33206, contents: 'Eve 0 ' }],
        ['a folder in the file\'s place', kFile, 'folder'],
        ['an entry outside the folder', 42, { timestamp: new Date(0).toISOString(), contents: [1, 2] }],
      ];
      const problems = [];
      await sideBySide(kinds, async ([kind, key, value]) => {
        const context = await browser.createBrowserContext();
        const first = await openPage(context, url);
        await waitForFrames(first);
        await putEntry(first, key, value);
        await first.close();
        const page = await openPage(context, url);
        await keepActive(page);
        const started = await waitForFrames(page).then(() => true, () => false);
        if (!started) {
          problems.push(`with ${kind} in the store the page never showed a frame (it threw: ${page.errors.join('; ')})`);
          await context.close();
          return;
        }
        const saved = await save(page, 'Ann');
        const ended = await page.evaluate(() => Module.vantorisk.ended);
        const file = await storedText(page);
        await context.close();
        if (!saved || ended !== '' || file !== 'Ann 0 \r\n')
          problems.push(`with ${kind} in the store a save ended '${ended}' and the store holds ${JSON.stringify(file)}`);
      });
      expect(problems.length === 0, problems.join('; '));
    },

    // Another page's request to delete or upgrade the database is answered at once, a new tab starts
    // after it, and the open tab's next save goes through.
    async aDeleteOrUpgradeRequestIsAnswered(browser, url) {
      const requests = [
        ['delete', () => indexedDB.deleteDatabase('/vantorisk')],
        ['upgrade', () => indexedDB.open('/vantorisk', 1000)],
      ];
      await sideBySide(requests, async ([what, request]) => {
        const context = await browser.createBrowserContext();
        const page = await openPage(context, url);
        await keepActive(page);
        await waitForFrames(page);
        expect(await save(page, 'Ann'), `${what}: the first save did not go through`);
        const other = await openPage(context, url, { window: true });
        await waitForFrames(other);
        const answer = await other.evaluate((source) => new Promise((resolve) => {
          const request = window.eval(source)();
          request.onsuccess = () => {
            if (request.result) request.result.close();
            resolve('answered');
          };
          request.onerror = () => resolve(`refused: ${request.error}`);
          setTimeout(() => resolve('never answered in 5 s'), 5000);
        }), `(${request})`);
        expect(answer === 'answered', `${what}: another page's request was ${answer}`);
        const fresh = await openPage(context, url, { window: true });
        const started = await waitForFrames(fresh).then(() => true, () => false);
        expect(started, `${what}: a new tab never showed a frame after the request`);
        await fresh.close();
        const saved = await save(page, 'Bob');
        const ended = await page.evaluate(() => Module.vantorisk.ended);
        const file = await storedText(other);
        await context.close();
        expect(saved && ended === '' && file.includes('Bob 0 \r\n'),
          `${what}: the open tab's save after the request ended '${ended}' and the store holds ${JSON.stringify(file)}`);
      });
    },

    // After the site's data is cleared the next save stores its record again, and every one after it.
    async aSaveAfterClearedSiteDataGoesThrough(browser, url) {
      const context = await browser.createBrowserContext();
      const page = await openPage(context, url);
      await keepActive(page);
      await waitForFrames(page);
      expect(await save(page, 'Ann'), 'the first save did not go through');
      const cdp = await page.createCDPSession();
      await cdp.send('Storage.clearDataForOrigin', { origin: new URL(url).origin, storageTypes: 'indexeddb' });
      await sleep(300);
      const results = [];
      for (const name of ['Bob', 'Cy']) {
        const saved = await save(page, name);
        results.push({ saved, ended: await page.evaluate(() => Module.vantorisk.ended), file: await storedText(page) });
        if (!saved) break;
      }
      await context.close();
      const last = results[results.length - 1];
      expect(results.length === 2 && last.ended === '' && last.file === 'Bob 0 \r\nCy 0 \r\n',
        `after the site's data was cleared the saves gave ${JSON.stringify(results)}`);
    },

    // The records in a database of an earlier version, which the page's start upgrades, are read as the
    // page starts: only a database that was not there is known to be empty without a read. The open the
    // page starts first of all is the store's own, not a second one.
    async recordsInAnEarlierVersionsDatabaseAreRead(browser, url) {
      const context = await browser.createBrowserContext();
      const other = await context.newPage();
      await other.goto(new URL('manifest.webmanifest', url).href);  // the origin, without the page
      await other.evaluate((file) => new Promise((resolve, reject) => {
        const request = indexedDB.open('/vantorisk', 20);
        request.onupgradeneeded = () => request.result.createObjectStore('FILE_DATA');
        request.onerror = () => reject(new Error(`the earlier database did not open: ${request.error}`));
        request.onsuccess = () => {
          const db = request.result;
          const transaction = db.transaction(['FILE_DATA'], 'readwrite');
          transaction.objectStore('FILE_DATA').put(
            { timestamp: new Date(), mode: 33206, contents: new TextEncoder().encode('Eve 0 \r\n') }, file);
          transaction.oncomplete = () => {
            db.close();
            resolve();
          };
        };
      }), kFile);
      await other.close();
      // The open the page's head starts is the one the program's store takes over: one open in all. The
      // program's script is held back until that open's upgrade has begun, and the upgrade kept busy until
      // the store has taken the open over, so that the store meets it mid-upgrade, its request "done"
      // before its success.
      let upgradeBegan;
      const began = new Promise((resolve) => { upgradeBegan = resolve; });
      const page = await openPage(context, url, {
        beforeLoad: async (page) => {
          await page.exposeFunction('vantoriskUpgradeBegan', () => upgradeBegan());
          await page.setRequestInterception(true);
          page.on('request', (request) => {
            if (!request.url().endsWith('.js')) return request.continue();
            began.then(() => request.continue());
          });
          await page.evaluateOnNewDocument(() => {
            const open = IDBFactory.prototype.open;
            window.vantoriskOpens = 0;
            IDBFactory.prototype.open = function () {
              window.vantoriskOpens += 1;
              const request = open.apply(this, arguments);
              request.addEventListener('upgradeneeded', () => {
                const files = request.transaction.objectStore('FILE_DATA');
                const until = performance.now() + 10000;
                const busy = () => {
                  if (window.vantoriskEarlyStore !== null && performance.now() < until) files.count().onsuccess = busy;
                };
                busy();
                window.vantoriskUpgradeBegan();
              });
              return request;
            };
          });
        },
      });
      await waitForFrames(page);
      const copy = await page.waitForFunction((file) => {
        try {
          return new TextDecoder('latin1').decode(FS.readFile(file));
        } catch {
          return '';
        }
      }, { timeout: 5000 }, kFile).then((handle) => handle.jsonValue(), () => 'nothing');
      const opens = await page.evaluate(() => window.vantoriskOpens);
      const errors = page.errors.join('; ');
      await context.close();
      expect(errors === '', `the page threw: ${errors}`);
      expect(copy === 'Eve 0 \r\n', `the page's copy of the score file holds ${JSON.stringify(copy)}, the store 'Eve 0 \\r\\n'`);
      expect(opens === 1, `the page opened the score folder's database ${opens} times, not once: the store did not take over the open its head started`);
    },
  };
}
