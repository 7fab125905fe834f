// Reads Lighthouse's reports for the page and prints each category's score, the paint times and every
// audit that failed; exits 1 unless accessibility, best practices and SEO score 100 on every preset.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Usage: node scores.mjs PRESET=REPORT.json ...
import fs from 'node:fs';

const kMustBeWhole = ['accessibility', 'best-practices', 'seo'];
let failed = false;
for (const argument of process.argv.slice(2)) {
  const [preset, file] = argument.split('=');
  const report = JSON.parse(fs.readFileSync(file, 'utf8'));
  if (report.runtimeError) {
    console.log(`${preset}: Lighthouse failed: ${report.runtimeError.code} ${report.runtimeError.message}`);
    failed = true;
    continue;
  }
  const scores = Object.values(report.categories).map((category) => `${category.id} ${Math.round(category.score * 100)}`);
  const audits = report.audits;
  const failing = Object.values(audits).filter((audit) => audit.score !== null && audit.score < 1 &&
    !['informative', 'notApplicable', 'manual'].includes(audit.scoreDisplayMode));
  console.log(`${preset}: ${scores.join(', ')}; first contentful paint ${audits['first-contentful-paint'].displayValue}, ` +
    `largest ${audits['largest-contentful-paint'].displayValue}, layout shift ${audits['cumulative-layout-shift'].displayValue}, ` +
    `blocking ${audits['total-blocking-time'].displayValue}`);
  for (const audit of failing) console.log(`  failing: ${audit.id} (${audit.title}${audit.displayValue ? ': ' + audit.displayValue : ''})`);
  for (const id of kMustBeWhole) {
    const category = report.categories[id];
    if (category.score === 1) continue;
    failed = true;
    const own = category.auditRefs.map((ref) => audits[ref.id]).filter((audit) => failing.includes(audit));
    console.log(`${preset}: ${id} scores ${Math.round(category.score * 100)}, not 100: ${own.map((audit) => audit.id).join(', ')}`);
  }
}
process.exit(failed ? 1 : 0);
