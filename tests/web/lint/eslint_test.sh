#!/usr/bin/env bash
# Runs ESLint, pinned by this folder's lock file, over the page's scripts, the browser tests and the page's
# measurements.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: eslint_test.sh SOURCE_DIR WORK_DIR (the packages are installed into WORK_DIR once per lock file).
set -euo pipefail
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
here=$source_dir/tests/web/lint
command -v npm >/dev/null || { echo "eslint: npm is missing (./test.sh installs it)" >&2; exit 1; }
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
# npm ci installs exactly what the lock file names, without running the packages' scripts.
if ! cmp -s "$work/package-lock.json" "$work/node_modules/.package-lock.json.installed" 2>/dev/null; then
  (cd "$work" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >"$work/npm.log" 2>&1) ||
    { echo "eslint: npm ci failed: $(tail -20 "$work/npm.log")" >&2; exit 1; }
  cp "$work/package-lock.json" "$work/node_modules/.package-lock.json.installed"
fi
# The config's patterns are read from the source folder; it finds its packages through NODE_PATH.
cd "$source_dir"
NODE_PATH="$work/node_modules" "$work/node_modules/.bin/eslint" --max-warnings 0 \
  --config tests/web/lint/eslint.config.mjs device/web tests/web bench/web
