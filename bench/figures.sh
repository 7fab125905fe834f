#!/usr/bin/env bash
# Prints bench/README.md's table of figures, old build and new side by side from one run: the window at
# the name prompt under strace and its memory at the menu by mapping, with and without its gamepads
# (old, new, new, old), the page's weight and its first title frame cold (old, new, new, old, ROUNDS
# times), and the scaler against the old kernel and a streaming write (vantorisk_bench, turn about in
# one loop, repetitions in random order, medians); with --write it replaces the table in bench/README.md.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: bench/figures.sh [--write] [--rounds N] [--keep DIR] OLD_TREE [NEW_TREE]
#        bench/figures.sh [--write] --from DIR
#   each tree a checkout with build/ built and its page in build-web/ (or build/web/page/); NEW_TREE
#   defaults to this one; ROUNDS of the page's ABBA, default 3. Run it pinned to quiet cores
#   (taskset -c 0-1 bench/figures.sh ...): everything it starts runs on the cores it was given.
#   --keep DIR keeps the run's measurements in DIR; --from DIR prints the table from them again.
set -euo pipefail
write=0 rounds=3 keep="" from=""
while [ $# -gt 0 ]; do
  case $1 in
    --write) write=1 ;;
    --rounds) rounds=${2:?--rounds needs a number}; shift ;;
    --keep) keep=${2:?--keep needs a folder}; shift ;;
    --from) from=${2:?--from needs a folder}; shift ;;
    *) break ;;
  esac
  shift
done
root=$(realpath "$(dirname "$0")/..")
[ "$write" = 0 ] || grep -q '^<!-- figures:' "$root/bench/README.md" ||
  { echo "figures: bench/README.md has no '<!-- figures:' line to replace" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The load average before each measurement, for the table's header.
note_load() { cut -d' ' -f1 /proc/loadavg | tee -a "$work/loads"; }

# The folder of TREE's page.
page_of() {
  local folder
  for folder in "$1/build-web" "$1/build/web/page"; do
    [ -f "$folder/vantorisk.wasm" ] && { echo "$folder"; return; }
  done
  echo "figures: $1 has no page built (build-web/ or build/web/page/)" >&2
  return 1
}

# The window's resident pages in kB, all of them and by mapping: the program's own, the heap, anonymous mappings,
# SDL, libstdc++, the C runtime (libc, libm, the loader), X's and the graphics' libraries, every other
# library, and the rest (stack, vdso, files).
by_mapping() {
  awk -v exe="$(readlink "/proc/$1/exe")" '
    /^[0-9a-f]+-[0-9a-f]+ / { path = $6; for (i = 7; i <= NF; ++i) path = path " " $i
      if (path == "" || path ~ /^\[anon/) g = 3; else if (path == "[heap]") g = 2; else if (path == exe) g = 1
      else if (path ~ /libSDL2/) g = 4; else if (path ~ /libstdc\+\+/) g = 5
      else if (path ~ /\/(libc|libm|libgcc_s|ld-linux[^\/]*)\.so/) g = 6
      else if (path ~ /\/lib(X|xcb|GL|EGL|drm|gbm|wayland|xkb|Xau|Xdmcp|bsd|md)[^\/]*\.so/) g = 7
      else if (path ~ /\.so/) g = 8; else g = 9
      next }
    $1 == "Rss:" { kb[g] += $2 }
    END { for (g = 1; g <= 9; ++g) all += kb[g]; printf "%d", all; for (g = 1; g <= 9; ++g) printf " %d", kb[g]; print "" }' "/proc/$1/smaps"
}

# The game at the name prompt (or the menu) in an Xvfb of its own; prints "calls sleeps" under strace
# for 10 s, or at the menu the peak memory in kB and the resident pages by mapping. PRELOAD, when not
# empty, is put in LD_PRELOAD.
at_prompt() {
  local game=$1 what=$2 preload=${3:-} data display xvfb pid
  note_load >/dev/null
  data=$(mktemp -d "$work/data.XXXX")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$data/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$data/display" ] && break; sleep 0.1; done
  display=$(head -1 "$data/display")
  [ -n "$display" ] || { echo "figures: Xvfb did not start" >&2; kill "$xvfb"; return 1; }
  DISPLAY=:$display SDL_AUDIODRIVER=dummy HOME=$data XDG_CONFIG_HOME=$data LD_PRELOAD=$preload \
    "$game" --data-dir "$data" >/dev/null 2>&1 &
  pid=$!
  sleep 1.5
  DISPLAY=:$display xdotool key x
  sleep 1.5
  kill -0 "$pid" 2>/dev/null || { echo "figures: $game ended before the menu" >&2; kill "$xvfb"; return 1; }
  if [ "$what" = memory ]; then
    echo "$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status") $(by_mapping "$pid")"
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

# The page's weight: vantorisk.js and vantorisk.wasm, gzip -9, in bytes.
weight() { echo $(($(gzip -9c "$1/vantorisk.js" | wc -c) + $(gzip -9c "$1/vantorisk.wasm" | wc -c))); }

# Measures into $work: cursor.*, memory.*, first.* and weight.* (old, new, bare: the new window without
# its gamepads), scaler.csv, loads (one a line) and header (the table's first line).
measure() {
  old=$(realpath "${1:?usage: bench/figures.sh [--write] [--rounds N] [--keep DIR] OLD_TREE [NEW_TREE], or [--write] --from DIR}")
  new=$(realpath "${2:-$root}")
  for tool in Xvfb xdotool strace gzip node npm c++; do command -v "$tool" >/dev/null || { echo "figures: $tool is missing" >&2; exit 1; }; done
  for tree in "$old" "$new"; do
    [ -x "$tree/build/vantorisk" ] || { echo "figures: $tree/build/vantorisk is not built" >&2; exit 1; }
  done
  [ -x "$new/build/vantorisk_bench" ] || { echo "figures: $new/build/vantorisk_bench is not built (VANTORISK_TESTS=ON)" >&2; exit 1; }
  started=$(date +%s)
  started_load=$(note_load)

  old_page=$(page_of "$old")
  new_page=$(page_of "$new")
  c++ -O2 -shared -fPIC -o "$work/no_gamepads.so" "$root/bench/window/no_gamepads.cpp" -ldl

  # Old, new, new, old; at the menu also the new build without its gamepads between: old, new, bare, bare, new, old.
  at_prompt "$old/build/vantorisk" cursor >"$work/cursor.old"
  at_prompt "$new/build/vantorisk" cursor >"$work/cursor.new"
  at_prompt "$new/build/vantorisk" cursor >>"$work/cursor.new"
  at_prompt "$old/build/vantorisk" cursor >>"$work/cursor.old"
  at_prompt "$old/build/vantorisk" memory >"$work/memory.old"
  at_prompt "$new/build/vantorisk" memory >"$work/memory.new"
  at_prompt "$new/build/vantorisk" memory "$work/no_gamepads.so" >"$work/memory.bare"
  at_prompt "$new/build/vantorisk" memory "$work/no_gamepads.so" >>"$work/memory.bare"
  at_prompt "$new/build/vantorisk" memory >>"$work/memory.new"
  at_prompt "$old/build/vantorisk" memory >>"$work/memory.old"

  # The page's first title frame cold: old, new, new, old, ROUNDS times, each run a fresh browser
  # loading the page 5 times, each load in a fresh context.
  modules="$new/build/figures-node"
  mkdir -p "$modules"
  cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$modules/"
  [ -d "$modules/node_modules/puppeteer-core" ] ||
    (cd "$modules" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
  run=0
  for _ in $(seq "$rounds"); do
    for side in old new new old; do
      run=$((run + 1))
      note_load >/dev/null
      folder=$([ "$side" = old ] && echo "$old_page" || echo "$new_page")
      node "$root/bench/web/measure.mjs" "$folder" "$modules/node_modules" 5 --first-frame --json "$work/page-$run.json" >/dev/null
      node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1])).firstFrames.join("\n"))' \
        "$work/page-$run.json" >>"$work/first.$side"
    done
  done

  note_load >/dev/null
  "$new/build/vantorisk_bench" --benchmark_filter=BM_ScaleAgainstReferences --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null >"$work/scaler.csv"
  ended_load=$(note_load)

  weight "$old_page" >"$work/weight.old"
  weight "$new_page" >"$work/weight.new"
  echo "Measured $(date -u +%Y-%m-%d) in $((($(date +%s) - started + 30) / 60)) minutes on cores $(taskset -pc $$ | awk '{print $NF}') of $(getconf _NPROCESSORS_ONLN)," \
    "load $started_load at the start and $ended_load at the end ($(sort -g "$work/loads" | head -1)–$(sort -g "$work/loads" | tail -1));" \
    "old is f9cbe9a ($(git -C "$old" rev-parse --short HEAD)), new $(git -C "$new" describe --always --dirty --abbrev=7)." >"$work/header"
}

if [ -n "$from" ]; then
  cp -r "$from/." "$work/"
else
  measure "$@"
  [ -z "$keep" ] || { mkdir -p "$keep" && cp "$work"/cursor.* "$work"/memory.* "$work"/first.* "$work"/weight.* "$work/scaler.csv" "$work/loads" "$work/header" "$keep/"; }
fi

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# The median, lowest, highest and count of the numbers in FILE, one a line.
spread() { echo "$(median <"$1") $(sort -g "$1" | head -1) $(sort -g "$1" | tail -1) $(wc -l <"$1")"; }
# Field N of each line of FILE, joined by ", ".
runs() { awk -v n="$1" '{ printf "%s%s", (NR > 1 ? ", " : ""), $n }' "$2"; }
# The sum of field N over FILE's lines.
sum() { awk -v n="$1" '{ s += $n } END { print s + 0 }' "$2"; }
# The gamepads' share in field N: the new window with them less without, the mean of two runs each.
share() { echo $((($(sum "$1" "$work/memory.new") - $(sum "$1" "$work/memory.bare")) / 2)); }
# A table row: FIGURE, then field N of OLD_FILE and NEW_FILE, each run, with the ratio of their sums.
row() {
  awk -v f="$1" -v o="$(runs "$2" "$3")" -v n="$(runs "$2" "$4")" -v so="$(sum "$2" "$3")" -v sn="$(sum "$2" "$4")" \
    'BEGIN { printf "| %s | %s | %s | %s |\n", f, o, n, so ? sprintf("%.2f", sn / so) : "" }'
}

{
  echo "<!-- figures: printed by bench/figures.sh; run it with --write to regenerate -->"
  cat "$work/header"
  echo
  echo "| Figure | Old | New | New / old |"
  echo "|---|---|---|---|"
  row "Name prompt, 10 s under strace: system calls (two runs each)" 1 "$work/cursor.old" "$work/cursor.new"
  row "Name prompt, 10 s: sleeps that ran out (wake-ups)" 2 "$work/cursor.old" "$work/cursor.new"
  row "The window at the menu, 1280 x 960: peak memory (kB, two runs each)" 1 "$work/memory.old" "$work/memory.new"
  field=1
  for part in "all of it" "the program's own code and data" "the heap" "anonymous mappings" "SDL" "libstdc++" \
    "the C runtime (libc, libm, the loader)" "X's and the graphics' libraries" "every other library" \
    "the rest (stack, vdso, files)"; do
    field=$((field + 1))
    row "The window at the menu: resident, $part (kB)" "$field" "$work/memory.old" "$work/memory.new"
  done
  awk -v runs="$(runs 1 "$work/memory.bare")" -v share="$(share 1); $(share 4), $(share 5), $(share 6)" \
    -v bare="The new window at the menu without its gamepads (SDL's game controller subsystem refused): peak memory (kB)" \
    -v what="The gamepads' share of the new window (kB, with them less without): peak memory; resident in the heap, anonymous mappings, SDL" \
    'BEGIN { printf "| %s | | %s | |\n| %s | | %s | |\n", bare, runs, what, share }'
  awk -v o="$(cat "$work/weight.old")" -v n="$(cat "$work/weight.new")" 'BEGIN {
    printf "| The page: vantorisk.js + vantorisk.wasm, gzip -9 (bytes; KiB as README gives it) | %d (%d KiB) | %d (%d KiB) | %.2f |\n",
      o, (o + 512) / 1024, n, (n + 512) / 1024, n / o }'
  awk -v o="$(spread "$work/first.old")" -v n="$(spread "$work/first.new")" 'BEGIN { split(o, a, " "); split(n, b, " ")
    printf "| The page: navigation to the first title frame, cold (ms: the median, lowest–highest, loads) | %.1f (%.1f–%.1f, %d) | %.1f (%.1f–%.1f, %d) | %.2f |\n",
      a[1], a[2], a[3], a[4], b[1], b[2], b[3], b[4], b[1] / a[1] }'
  # One row per case: the medians over the repetitions of the current kernel's time, of f9cbe9a's
  # (the current one's over vs_old) and of each ratio.
  awk -F, 'function median(list,   v, n, i, j, t) {
      n = split(list, v, " ")
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    NR == 1 { for (i = 1; i <= NF; ++i) column[$i] = i; next }
    /AgainstReferences/ && !/_(mean|median|stddev|cv)"/ { name = $1; gsub(/"/, "", name); split(name, p, "/")
      sub("w:", "", p[2]); sub("h:", "", p[3]); sub("outW:", "", p[4]); sub("outH:", "", p[5])
      kind = (p[2] == 320 ? "title" : "menu") " " p[2] "x" p[3] " -> " p[4] "x" p[5] (p[6] == "cold:1" ? ", cold" : ", one buffer")
      if (!(kind in now)) { order[++cases] = kind; at[kind] = sprintf("%d %05d %s", p[2] == 320, p[4], p[6]) }
      unit = $column["time_unit"]; scale = unit == "ns" ? 1e6 : unit == "us" ? 1e3 : unit == "ms" ? 1 : 1e-3
      ms = $column["real_time"] / scale
      now[kind] = now[kind] " " ms; old[kind] = old[kind] " " ms / $column["\"vs_old\""]
      vs_old[kind] = vs_old[kind] " " $column["\"vs_old\""]; vs_stream[kind] = vs_stream[kind] " " $column["\"vs_stream\""]
      old_vs_stream[kind] = old_vs_stream[kind] " " $column["\"old_vs_stream\""]; ++reps[kind] }
    END { # in the order registered: the menu, then the title, by output size, one buffer before cold
      for (i = 2; i <= cases; ++i) for (j = i; j > 1 && at[order[j - 1]] > at[order[j]]; --j) { t = order[j]; order[j] = order[j - 1]; order[j - 1] = t }
      for (c = 1; c <= cases; ++c) { k = order[c]
      printf "| Scaling the %s (median of %d): ms, and x a streaming write | %.3f, %.2f x | %.3f, %.2f x | %.2f |\n", k, reps[k],
        median(old[k]), median(old_vs_stream[k]), median(now[k]), median(vs_stream[k]), median(vs_old[k]) } }' "$work/scaler.csv"
  echo "<!-- end of figures -->"
} >"$work/table.md"
cat "$work/table.md"
if [ "$write" = 1 ]; then
  awk -v table="$work/table.md" '/^<!-- figures:/ { while ((getline line < table) > 0) print line; skip = 1; next }
    /^<!-- end of figures -->/ { skip = 0; next } !skip' "$root/bench/README.md" >"$work/README.md"
  cp "$work/README.md" "$root/bench/README.md"
fi
