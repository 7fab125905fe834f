#!/usr/bin/env node
// Minifies the page's script in place with Debian's terser: local names shortened, dead code dropped; the
// names the page and the module share (properties, globals) are kept. Usage: tools/page-minify.js FILE.js
// SPDX-License-Identifier: GPL-2.0-or-later
'use strict';
const fs = require('fs');

module.paths.push('/usr/share/nodejs');  // where Debian's node-terser puts it
let minify;
try {
  ({ minify } = require('terser'));
} catch (error) {
  console.error('tools/page-minify.js: terser is missing (apt-get install node-terser)');
  process.exit(1);
}

const file = process.argv[2];
minify(fs.readFileSync(file, 'utf8'), { ecma: 2020, compress: { passes: 2 }, mangle: true }).then(
  (result) => fs.writeFileSync(file, result.code),
  (error) => {
    console.error(`tools/page-minify.js: ${file}: ${error.message}`);
    process.exit(1);
  });
