#!/usr/bin/env bash
# The page's figures before and after, side by side: builds the page of REF (a commit, by default
# main) apart from this tree's, then runs bench/web/measure.mjs on them in the order before, after,
# after, before (ABBA), ROUNDS times, with the machine's load average noted before each run; prints
# each figure's median and spread for both builds as a Markdown table.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: bench/web/abba.sh [REF [ROUNDS [WORK_DIR]]]   defaults: main, 1 round, build/web-abba
# A REF older than the page's own NODE_PATH (device/web/CMakeLists.txt) links only with NODE_PATH set as there.
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
ref=${1:-main}
rounds=${2:-1}
work=$(realpath -m "${3:-$root/build/web-abba}")
mkdir -p "$work/node" "$work/runs"
rm -f "$work/runs/"*.json
rm -rf "$work/before-source"
mkdir -p "$work/before-source"
git -C "$root" archive "$ref" | tar -x -C "$work/before-source"
for side in before after; do
  source=$([ "$side" = before ] && echo "$work/before-source" || echo "$root")
  "$root/tools/build-page" "$source" "$work/$side" abba.sh
done
cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$work/node/"
[ -d "$work/node/node_modules/puppeteer-core" ] ||
  (cd "$work/node" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
for side in before after; do
  js=$(gzip -9c "$work/$side/vantorisk.js" | wc -c)
  wasm=$(gzip -9c "$work/$side/vantorisk.wasm" | wc -c)
  echo "$side ($([ "$side" = before ] && git -C "$root" rev-parse --short "$ref" || echo this tree)): page weight, gzip -9: vantorisk.js $js B + vantorisk.wasm $wasm B"
done
run=0
for round in $(seq "$rounds"); do
  for side in before after after before; do
    run=$((run + 1))
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    echo "run $run: $side, load average $load"
    node "$root/bench/web/measure.mjs" "$work/$side" "$work/node/node_modules" 3 --json "$work/runs/$run-$side.json" |
      sed 's/^/    /'
    node -e 'const fs = require("fs"); const f = process.argv[1]; const o = JSON.parse(fs.readFileSync(f)); o.load = Number(process.argv[2]); fs.writeFileSync(f, JSON.stringify(o));' \
      "$work/runs/$run-$side.json" "${load%% *}"
  done
done
exec node "$root/bench/web/abba_table.mjs" "$work/runs"
