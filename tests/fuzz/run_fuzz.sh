#!/usr/bin/env bash
# Runs the score-file fuzz target for a bounded time from seeds in a temporary folder that it removes again.
# Usage: run_fuzz.sh FUZZ_BINARY [SECONDS] [CRASH_FOLDER]; fails when the fuzzer finds a crash, which it
# copies into CRASH_FOLDER (the current folder by default).
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
binary=$(realpath "$1")
seconds=${2:-30}
crashes=$(realpath "${3:-.}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/tmp"
# Seeds: the shapes of score files the list rules name, so the run spends its time past them.
printf 'Ann 300 \r\n' >"$work/corpus/record"
printf '"Smith, J" 300 \r\n\r\nAnn-5 \r\n\x1aBob 1 \r\n' >"$work/corpus/mixed"
printf 'Ann 300 \nBob 200 \n  ' >"$work/corpus/linefeeds"
printf '  "quoted, \r\n kept"  ,\t tabbed\t \r"open' >"$work/corpus/quotes"
printf '"a" b\r\nc\n\rd\0e,,\r\r\n  \x1a' >"$work/corpus/separators"
for c in $(seq 0 255); do printf "\\$(printf %03o "$c")"; done >"$work/corpus/every-byte"
cd "$work"
# The target keeps its score file under TMPDIR, so it goes with the rest.
if TMPDIR="$work/tmp" "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
  -artifact_prefix="$work/" corpus; then
  exit 0
fi
mkdir -p "$crashes"
for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
  [ -e "$artifact" ] && cp "$artifact" "$crashes/" && echo "run_fuzz: kept $crashes/$(basename "$artifact")" >&2
done
exit 1
