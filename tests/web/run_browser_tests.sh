#!/usr/bin/env bash
# Builds the page with Emscripten, installs the pinned puppeteer-core, and plays the page in headless
# Chromium against the runner (tests/web/browser_test.mjs).
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: run_browser_tests.sh [--build-only | --built] SOURCE_DIR WORK_DIR PATH/TO/vantorisk-replay [TEST...]
# --build-only builds the page and installs the packages and stops; --built plays a page built so
# before (the suite builds it once, then plays its tests side by side). TEST names one of
# browser_test.mjs's tests (NAME@2d: on the 2D canvas); without one, every test plays.
set -euo pipefail
mode=all
case "${1:-}" in
  --build-only) mode=build; shift ;;
  --built) mode=play; shift ;;
esac
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
replay=$(realpath "$3")
shift 3
fail() {
  echo "browser test: $*" >&2
  exit 1
}
for tool in emcc node npm chromium; do
  command -v "$tool" >/dev/null || fail "$tool is missing (./test.sh installs emscripten, node-acorn, node-terser and chromium)"
done
if [ "$mode" != play ]; then
  "$source_dir/tools/build-page" "$source_dir" "$work/page" "browser test"
  # The lock file pins every package; npm ci installs exactly those, without running their scripts.
  mkdir -p "$work/node"
  cp "$source_dir/tests/web/package.json" "$source_dir/tests/web/package-lock.json" "$work/node/"
  if ! cmp -s "$work/node/package-lock.json" "$work/node/node_modules/.package-lock.json.installed" 2>/dev/null; then
    (cd "$work/node" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >"$work/npm.log" 2>&1) ||
      fail "npm ci failed: $(tail -20 "$work/npm.log")"
    cp "$work/node/package-lock.json" "$work/node/node_modules/.package-lock.json.installed"
  fi
  [ "$mode" = build ] && exit 0
fi
[ -f "$work/page/index.html" ] && [ -d "$work/node/node_modules" ] ||
  fail "no page built in $work (run_browser_tests.sh --build-only builds it; ctest's web.PageBuilds does)"
# The runner's data folders go into a temporary folder of this run's own, removed again.
TMPDIR=$(mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
node "$source_dir/tests/web/browser_test.mjs" "$work/page" "$work/node/node_modules" "$replay" "$@"
