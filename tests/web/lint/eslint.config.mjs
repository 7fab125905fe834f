// ESLint's rules for the page's scripts, the browser tests and the page's measurements, each with the fault it
// catches.
// SPDX-License-Identifier: GPL-2.0-or-later
import { createRequire } from 'node:module';

// The packages are installed in the build folder (eslint_test.sh), which NODE_PATH names; require reads it.
const globals = createRequire(import.meta.url)('globals');

// Faults, not layout: a rule is here because the code it forbids has been, or would be, a bug.
const rules = {
  // A misspelt or forgotten name throws only when its line runs, often on a path no test takes.
  'no-undef': 'error',
  // A name set and never read is a leftover or a misspelling of the one meant. An unused argument
  // keeps a callback's signature readable; a caught error may be dropped on purpose.
  'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
  // A statement whose value is dropped is a call or an assignment half written (`a && a()` included:
  // an if says it is a condition).
  'no-unused-expressions': 'error',
  // The house rule of the C++ sources holds here too: one thing a statement, no comma operators.
  'no-sequences': ['error', { allowInParentheses: false }],
  // == converts types: '0' == 0 and null == undefined are true; the page compares what it means.
  eqeqeq: 'error',
  // Code after a return or throw never runs, so it is a mistake either way.
  'no-unreachable': 'error',
  // A case that runs into the next without saying so.
  'no-fallthrough': 'error',
  // A second key in one literal silently replaces the first.
  'no-dupe-keys': 'error',
  // The same condition twice in an else-if chain: the second branch never runs.
  'no-dupe-else-if': 'error',
  // `if (a = b)`: an assignment where a comparison was meant.
  'no-cond-assign': 'error',
  // x === NaN is always false.
  'use-isnan': 'error',
  // typeof gives one of a few strings; any other is a misspelling.
  'valid-typeof': 'error',
  // An assignment to a name the browser owns (window, undefined, a built-in) breaks the page.
  'no-global-assign': 'error',
  'no-shadow-restricted-names': 'error',
  // x = x does nothing: the other side was meant.
  'no-self-assign': 'error',
  'no-self-compare': 'error',
  // An async executor loses its own throws: the promise never settles.
  'no-async-promise-executor': 'error',
  // A return in finally replaces the try's result or throw.
  'no-unsafe-finally': 'error',
  // A constant condition is a test left over or a wrong operand.
  'no-constant-condition': ['error', { checkLoops: false }],
  'no-constant-binary-expression': 'error',
  // An empty block hides a missing body; an empty catch says it ignores the error on purpose.
  'no-empty': ['error', { allowEmptyCatch: true }],
};

// What Emscripten gives the scripts it runs before and around the program.
const emscripten = {
  Module: 'writable',
  FS: 'readonly',
  IDBFS: 'readonly',
  MEMFS: 'readonly',
  PATH: 'readonly',
  addRunDependency: 'readonly',
  removeRunDependency: 'readonly',
};

export default [
  // web_library.js is read through Emscripten's preprocessor first ({{{ cDefine(...) }}}), not JavaScript
  // until then.
  { ignores: ['device/web/web_library.js'] },
  {
    files: ['device/web/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: { ...globals.browser, ...emscripten } },
    rules,
  },
  {
    files: ['device/web/sw.js'],
    languageOptions: { globals: { ...globals.serviceworker } },
  },
  // The tests and the page's measurements run on node and hand functions to the page, where the browser's
  // names and the module's are.
  {
    files: ['tests/web/**/*.mjs', 'bench/web/*.mjs'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser, ...emscripten },
    },
    rules,
  },
];
