#!/usr/bin/env bash
# bench/README.md gives its figures only in the table bench/figures.sh prints: outside it no number
# with a unit of time, size or ratio (a picture's size such as 640 x 480 is none).
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: readme_figures_test.sh SOURCE_DIR
set -euo pipefail
readme="$1/bench/README.md"
grep -q '^<!-- figures: printed by bench/figures.sh' "$readme" || { echo "bench/README.md: no table printed by bench/figures.sh"; exit 1; }
typed=$(awk '/^<!-- figures:/ { skip = 1 } !skip { print FNR ": " $0 } /^<!-- end of figures -->/ { skip = 0 }' "$readme" |
  grep -P '(?<![\w.])\d[\d.,]*\s?(ms|s|kB|KB|MB|GB|KiB|MiB|GiB|%|(x|×)(?!\s?\d))(?!\w)' || true)
[ -z "$typed" ] || { printf 'bench/README.md: a figure typed outside the table (put it in bench/figures.sh as a row, or say it without a number):\n%s\n' "$typed"; exit 1; }
echo "bench/README.md: every figure is in the table"
