#!/usr/bin/env bash
# bench/figures.sh makes its table from a run's measurements (a small kept run: each row from its own
# field, the scaler's medians over the repetitions in the benchmark's order) and --write replaces only
# the table in bench/README.md.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: figures_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
run="$source_dir/tests/bench/figures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$source_dir/bench/figures.sh" --from "$run" >"$work/table.md"
diff -u "$run/table.md" "$work/table.md" >"$work/diff" ||
  { echo "figures: the table made from tests/bench/figures differs from its table.md (- expected, + made):"; cat "$work/diff"; exit 1; }

# --write, in a copy of the tree's bench/: the text around the table stays as it was.
mkdir -p "$work/tree/bench/window"
cp "$source_dir/bench/figures.sh" "$work/tree/bench/"
printf '%s\n' '# Before' '<!-- figures: printed by bench/figures.sh; run it with --write to regenerate -->' 'an old row' \
  '<!-- end of figures -->' '' 'After.' >"$work/tree/bench/README.md"
"$work/tree/bench/figures.sh" --write --from "$run" >/dev/null
{ echo '# Before'; cat "$run/table.md"; echo; echo 'After.'; } >"$work/written"
diff -u "$work/written" "$work/tree/bench/README.md" >"$work/diff" ||
  { echo "figures: --write left bench/README.md other than the text around the table and the new table:"; cat "$work/diff"; exit 1; }
echo "figures: the table of a kept run and --write hold"
