// The table of bench/web/abba.sh: each figure's median over the runs of each build, its spread
// (lowest–highest), and the ratio after / before, from the runs' JSON files in one folder.
// SPDX-License-Identifier: GPL-2.0-or-later
import fs from 'node:fs';
import path from 'node:path';

const folder = process.argv[2];
const runs = { before: [], after: [] };
for (const name of fs.readdirSync(folder).sort((a, b) => parseInt(a) - parseInt(b))) {
  const side = name.includes('before') ? 'before' : 'after';
  runs[side].push(JSON.parse(fs.readFileSync(path.join(folder, name), 'utf8')));
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const kRows = [
  ['firstFrameMs', 'Navigation to the first title frame (ms)', 1],
  ['idleCore', 'Menu waiting 10 s (% of a core)', 2],
  ['idleFrames', 'Menu waiting 10 s (frames presented)', 0],
  ['idleFloorCore', 'Floor page drawn once, waiting 10 s beside the menu (% of a core)', 2],
];
for (const size of ['1280x1024', '1920x1080', '3840x2160']) {
  kRows.push([`titleCpuMs${size}`, `Title at ${size}: browser CPU a frame (ms)`, 2]);
  kRows.push([`titleCore${size}`, `Title at ${size}: % of a core`, 1]);
  kRows.push([`titleMainMs${size}`, `Title at ${size}: the page's main thread a frame (ms)`, 2]);
  kRows.push([`floorCpuMs${size}`, `Floor page at ${size}: browser CPU a frame (ms)`, 2]);
  kRows.push([`aboveFloorMs${size}`, `Title at ${size}: browser CPU a frame above the floor page's (ms)`, 2]);
  kRows.push([`stepSdMs${size}`, `Title at ${size}: step standard deviation (ms)`, 2]);
  kRows.push([`walkErrorMs${size}`, `Title at ${size}: 180 steps, largest error from 6.7970 s (ms)`, 2]);
  kRows.push([`keyMedianMs${size}`, `Key to changed canvas at ${size}: median (ms)`, 2]);
  kRows.push([`keyMaxMs${size}`, `Key to changed canvas at ${size}: max (ms)`, 2]);
}
const cell = (values, digits) => {
  const finite = values.filter(Number.isFinite);
  if (!finite.length) return 'n/a';
  return `${median(finite).toFixed(digits)} (${Math.min(...finite).toFixed(digits)}–${Math.max(...finite).toFixed(digits)})`;
};
const loads = (side) => runs[side].map((r) => r.load.toFixed(1)).join(', ');
console.log(`\nbefore: ${runs.before.length} runs, load averages ${loads('before')}; after: ${runs.after.length} runs, ` +
  `load averages ${loads('after')}; the picture drawn by ${runs.after[0] && runs.after[0].picture}\n`);
console.log('| What | Before: median (spread) | After: median (spread) | After / before |');
console.log('| --- | --- | --- | --- |');
for (const [key, label, digits] of kRows) {
  const before = runs.before.map((r) => r[key]), after = runs.after.map((r) => r[key]);
  const ratio = median(after.filter(Number.isFinite)) / median(before.filter(Number.isFinite));
  console.log(`| ${label} | ${cell(before, digits)} | ${cell(after, digits)} | ${Number.isFinite(ratio) ? ratio.toFixed(2) : 'n/a'} |`);
}
