#!/usr/bin/env node
// Minifies the page's script in place with Debian's terser: names shortened, dead code dropped; properties
// and the globals others reach (Module, FS, IDBFS) are kept. Usage: tools/page-minify.js FILE.js
// SPDX-License-Identifier: GPL-2.0-or-later
'use strict';
const fs = require('fs');

// Debian's node-terser and what it needs are in /usr/share/nodejs.
process.env.NODE_PATH = ['/usr/share/nodejs', process.env.NODE_PATH].filter(Boolean).join(':');
require('module').Module._initPaths();
let minify;
try {
  ({ minify } = require('terser'));
} catch (error) {
  console.error('tools/page-minify.js: terser is missing (apt-get install node-terser)');
  process.exit(1);
}

// The globals the page's own script and its tests reach into.
const kShared = ['Module', 'FS', 'IDBFS'];
const file = process.argv[2];
minify(fs.readFileSync(file, 'utf8'), {
  ecma: 2020,
  toplevel: true,
  compress: { passes: 2 },
  mangle: { reserved: kShared },
}).then(
  (result) => fs.writeFileSync(file, result.code),
  (error) => {
    console.error(`tools/page-minify.js: ${file}: ${error.message}`);
    process.exit(1);
  });
