#!/usr/bin/env bash
# The page's figures in headless Chromium: page weight (JavaScript and WebAssembly, gzipped), time
# from navigation to the first title frame, the browser's CPU while the menu waits 10 s, and the
# title's 180 steps. Builds the page and installs puppeteer-core as the browser tests do.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: bench/web/measure.sh [WORK_DIR [LOADS]]   defaults: build/web, 5 loads
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
work=$(realpath -m "${1:-$root/build/web}")
loads=${2:-5}
mkdir -p "$work/node"
"$root/tools/build-page" "$root" "$work/page" measure.sh
cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$work/node/"
[ -d "$work/node/node_modules/puppeteer-core" ] ||
  (cd "$work/node" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
js=$(gzip -9c "$work/page/vantorisk.js" | wc -c)
wasm=$(gzip -9c "$work/page/vantorisk.wasm" | wc -c)
html=$(gzip -9c "$work/page/index.html" | wc -c)
echo "page weight, gzip -9: vantorisk.js $js B, vantorisk.wasm $wasm B, index.html $html B; JavaScript + WebAssembly $(((js + wasm + 512) / 1024)) KiB"
# What installing the page (its service worker) adds: the worker, the manifest and the icons.
extra=0
for file in sw.js manifest.webmanifest icon-48.png icon-256.png icon-512.png; do
  [ -f "$work/page/$file" ] && extra=$((extra + $(gzip -9c "$work/page/$file" | wc -c)))
done
echo "the page's other files (service worker, manifest, icons), gzip -9: $extra B; every file $(((js + wasm + html + extra + 512) / 1024)) KiB"
exec node "$root/bench/web/measure.mjs" "$work/page" "$work/node/node_modules" "$loads"
