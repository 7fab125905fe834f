#!/usr/bin/env bash
# Prints bench/README.md's table of current figures, old build and new side by side from one run:
# the scaler against the old kernel and a streaming write (vantorisk_bench, turn about in one loop),
# the window at the name prompt under strace and its memory at the menu (old, new, new, old), and the
# page's weight; with --write it replaces the table in bench/README.md.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: bench/figures.sh [--write] OLD_TREE [NEW_TREE]   (each a checkout with build/ built; the page
# from build-web/ or build/web/page/; NEW_TREE defaults to this one)
set -euo pipefail
write=0
[ "${1:-}" = --write ] && { write=1; shift; }
root=$(realpath "$(dirname "$0")/..")
old=$(realpath "${1:?usage: bench/figures.sh [--write] OLD_TREE [NEW_TREE]}")
new=$(realpath "${2:-$root}")
for tool in Xvfb xdotool strace gzip; do command -v "$tool" >/dev/null || { echo "figures: $tool is missing" >&2; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1 /proc/loadavg; }
started_load=$(load)

# The game at the name prompt (or the menu) in an Xvfb of its own; prints "calls sleeps" under strace
# for 10 s, or the peak memory in kB at the menu.
at_prompt() {
  local game=$1 what=$2 data display xvfb pid
  data=$(mktemp -d "$work/data.XXXX")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$data/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$data/display" ] && break; sleep 0.1; done
  display=$(head -1 "$data/display")
  [ -n "$display" ] || { echo "figures: Xvfb did not start" >&2; kill "$xvfb"; return 1; }
  DISPLAY=:$display SDL_AUDIODRIVER=dummy HOME=$data XDG_CONFIG_HOME=$data "$game" --data-dir "$data" >/dev/null 2>&1 &
  pid=$!
  sleep 1.5
  DISPLAY=:$display xdotool key x
  sleep 1.5
  if [ "$what" = memory ]; then
    awk '/^VmHWM:/ {print $2}' "/proc/$pid/status"
  else
    DISPLAY=:$display xdotool key 1
    sleep 0.5
    DISPLAY=:$display xdotool key Escape
    sleep 1.5
    timeout -s INT 10 strace -f -p "$pid" -o "$data/calls" 2>/dev/null || true
    grep -v -e 'restart_syscall(<... resuming' -e '<detached ...>' -e 'resumed>' "$data/calls" >"$data/made" || true
    echo "$(wc -l <"$data/made") $(grep -cE '(poll\(.*, [1-9][0-9]*\) += 0 \(Timeout\)|nanosleep\()' "$data/made" || true)"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}

# Old, new, new, old: the mean of each pair.
abba() {
  local what=$1 a1 b1 b2 a2
  a1=$(at_prompt "$old/build/vantorisk" "$what")
  b1=$(at_prompt "$new/build/vantorisk" "$what")
  b2=$(at_prompt "$new/build/vantorisk" "$what")
  a2=$(at_prompt "$old/build/vantorisk" "$what")
  echo "$a1|$a2|$b1|$b2"
}
cursor=$(abba cursor)
memory=$(abba memory)

page_of() {
  local tree=$1 folder
  for folder in "$tree/build-web" "$tree/build/web/page"; do
    [ -f "$folder/vantorisk.wasm" ] && { echo $(($(gzip -9c "$folder/vantorisk.js" | wc -c) + $(gzip -9c "$folder/vantorisk.wasm" | wc -c))); return; }
  done
  echo 0
}
old_page=$(page_of "$old")
new_page=$(page_of "$new")

"$new/build/vantorisk_bench" --benchmark_filter=BM_ScaleAgainstReferences --benchmark_min_time=0.5 \
  --benchmark_format=csv 2>/dev/null >"$work/scaler.csv"
ended_load=$(load)

{
  echo "<!-- figures: printed by bench/figures.sh; run it with --write to regenerate -->"
  echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores, load $started_load at the start and $ended_load at the end; old is f9cbe9a ($(git -C "$old" rev-parse --short HEAD)), new $(git -C "$new" describe --always --dirty --abbrev=7)."
  echo
  echo "| Figure | Old | New | New / old |"
  echo "|---|---|---|---|"
  awk -F'|' '{ split($1, a, " "); split($2, b, " "); split($3, c, " "); split($4, d, " ");
    printf "| Name prompt, 10 s under strace: system calls (two runs each) | %d, %d | %d, %d | %.2f |\n", a[1], b[1], c[1], d[1], (c[1] + d[1]) / (a[1] + b[1]);
    printf "| Name prompt, 10 s: sleeps that ran out (wake-ups) | %d, %d | %d, %d | |\n", a[2], b[2], c[2], d[2] }' <<<"$cursor"
  awk -F'|' '{ printf "| Peak memory of the window at the menu, 1280 x 960 (kB, two runs each) | %d, %d | %d, %d | %.2f |\n", $1, $2, $3, $4, ($3 + $4) / ($1 + $2) }' <<<"$memory"
  awk -v o="$old_page" -v n="$new_page" 'BEGIN { printf "| The page: vantorisk.js + vantorisk.wasm, gzip -9 (bytes) | %d | %d | %.2f |\n", o, n, o ? n / o : 0 }'
  # name,iterations,real_time,cpu_time,time_unit,...,old_vs_stream,vs_old,vs_stream
  awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) column[$i] = i; next }
    /AgainstReferences/ { name = $1; gsub(/"/, "", name); split(name, p, "/");
      sub("w:", "", p[2]); sub("h:", "", p[3]); sub("outW:", "", p[4]); sub("outH:", "", p[5]);
      kind = (p[2] == 320 ? "title" : "menu") " " p[2] "x" p[3] " -> " p[4] "x" p[5] (p[6] == "cold:1" ? ", cold" : ", one buffer");
      printf "| Scaling the %s: ms, and x a streaming write | %.3f, %.2f x | %.3f, %.2f x | %.2f |\n", kind,
        $column["real_time"] / 1e6 / $column["\"vs_old\""], $column["\"old_vs_stream\""],
        $column["real_time"] / 1e6, $column["\"vs_stream\""], $column["\"vs_old\""] }' "$work/scaler.csv"
  echo "<!-- end of figures -->"
} >"$work/table.md"
cat "$work/table.md"
if [ "$write" = 1 ]; then
  awk -v table="$work/table.md" '/^<!-- figures:/ { while ((getline line < table) > 0) print line; skip = 1; next }
    /^<!-- end of figures -->/ { skip = 0; next } !skip' "$root/bench/README.md" >"$work/README.md"
  grep -q '^<!-- figures:' "$root/bench/README.md" || { echo "figures: bench/README.md has no '<!-- figures:' line to replace" >&2; exit 1; }
  cp "$work/README.md" "$root/bench/README.md"
fi
