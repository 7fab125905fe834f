#!/usr/bin/env bash
# README's figure for the page's weight holds: vantorisk.js and vantorisk.wasm gzipped (-9) as built,
# in KiB, within 5 % of the "(N KiB compressed)" README gives.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: page_weight_test.sh SOURCE_DIR PAGE_FOLDER
set -euo pipefail
readme="$1/README.md"
page=$2
js=$(gzip -9c "$page/vantorisk.js" | wc -c)
wasm=$(gzip -9c "$page/vantorisk.wasm" | wc -c)
built=$(((js + wasm + 512) / 1024))
said=$(grep -o '`vantorisk.wasm` ([0-9]* KiB compressed)' "$readme" | grep -o '[0-9]*' || true)
[ -n "$said" ] || { echo "page weight: README gives no '\`vantorisk.wasm\` (N KiB compressed)'; the page built is $built KiB"; exit 1; }
if [ $((said * 100)) -lt $((built * 95)) ] || [ $((said * 100)) -gt $((built * 105)) ]; then
  echo "page weight: README says $said KiB compressed, but vantorisk.js ($js B) and vantorisk.wasm ($wasm B) gzipped are $built KiB: write $built there"
  exit 1
fi
echo "page weight: $built KiB built (js $js B, wasm $wasm B), README says $said KiB"
