#!/usr/bin/env bash
# The Windows runner under Wine against the Linux runner: for each end-to-end script, the same transcript, the
# same frames pixel for pixel and the same score file byte for byte; then two Windows runners saving at once,
# and another copy's held lock.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: runner_test.sh PATH/TO/vantorisk-replay PATH/TO/vantorisk-replay.exe PATH/TO/vantorisk_hold_lock.exe
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
hold_lock=$(realpath "$3")
work=$(mktemp -d)
trap 'end_wine; rm -rf "$work"' EXIT
fail() {
  echo "windows runner test: $*" >&2
  exit 1
}
. "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
use_wine_prefix
started=$(date +%s%N)

# KEY*N written out as N presses, as the suite's scripts are.
expand() {
  local token out=()
  for token in $1; do
    if [[ $token =~ ^(.+)\*([0-9]+)$ ]]; then
      for _ in $(seq "${BASH_REMATCH[2]}"); do out+=("${BASH_REMATCH[1]}"); done
    else
      out+=("$token")
    fi
  done
  echo "${out[*]}"
}

records() {
  local i
  for i in $(seq "$1"); do printf 'Player%d %d \r\n' "$i" $((i * 100)); done
}

ten_bombs="x 1 Left*4 Left*9 Left*10 Left*11 Left*10 Left*11 Left*4 Left*2 Left*2 Left*3"

# name | the score file before (printf format; "none": no file; "folder": a folder in its place; "no-folder": no
# data folder at all) | the script
cases=(
  "title-walk|none|wait:5"
  "title-left-by-a-key|none|x"
  "menu-rebuilt|none|x 5"
  "first-turn|none|x 1"
  "bomb-tombstone|none|x 1 Left*4"
  "teleport-and-throw|none|x 1 Down*6 Left*6 wait:3"
  "exit-reached|none|x 1 Left*3 Down*2 Left Down Left*8 Down*6"
  "you-lose-and-save|none|$ten_bombs Enter Z o e Enter 2 x 4"
  "save-and-list|none|x 1 Esc A n n Enter 2 x 4"
  "name-in-the-code-page|none|x 1 Esc Code:137 Code:129 Enter 2 x"
  "list-scrolled|$(records 31)|x 2 x 4"
  "clear|$(records 2)|x 3 2 x 4"
  "failure-report|Ann 300 \\r\\n  |x 2"
  "break-on-the-title|none|wait:0.5 Ctrl+Break"
  "break-at-the-prompt|none|x 1 Esc A Ctrl+C"
  "append-after-a-line-without-its-end|Bob 100 |x 1 Esc A Enter 2 x 4"
  "append-at-the-end-mark|Bob 100 \\r\\n\\x1a old tail|x 1 Esc A Enter 2 x 4"
  "scores-dat-is-a-folder|folder|x"
  "no-data-folder|no-folder|x"
  "list-of-a-file-without-line-ends|A 1 B 2 ,C 3|x 2 x 4"
)

seed() {
  local folder=$1 before=$2
  mkdir -p "$folder"
  case "$before" in
    none) ;;
    folder) mkdir "$folder/scores.dat" ;;
    no-folder) rmdir "$folder" ;;
    *) printf "$before" >"$folder/scores.dat" ;;
  esac
}

compared=0
for case in "${cases[@]}"; do
  IFS='|' read -r name before script <<<"$case"
  keys=$(expand "$script")
  for side in linux windows; do
    seed "$work/$name/$side/data" "$before"
    mkdir -p "$work/$name/$side/frames"
  done
  # Both with the same arguments; the Windows runner's are its own names for the same folders.
  (cd "$work/$name/linux" && "$linux" --data-dir data --frames frames --transcript $keys >transcript 2>stderr) ||
    fail "$name: the Linux runner failed: $(cat "$work/$name/linux/stderr")"
  (cd "$work/$name/windows" && wine "$windows" --data-dir "$(windows_path data)" --frames "$(windows_path frames)" \
    --transcript $keys >transcript 2>stderr) ||
    fail "$name: the Windows runner failed with status $?: $(cat "$work/$name/windows/stderr")"
  [ -s "$work/$name/windows/stderr" ] && fail "$name: the Windows runner wrote to stderr: $(cat "$work/$name/windows/stderr")"
  cmp -s "$work/$name/linux/transcript" "$work/$name/windows/transcript" ||
    fail "$name: the transcripts differ:
$(diff "$work/$name/linux/transcript" "$work/$name/windows/transcript" | head -20)"
  count=$(ls "$work/$name/linux/frames" | wc -l)
  [ "$count" -gt 0 ] || fail "$name: the Linux runner presented no frames"
  [ "$(ls "$work/$name/windows/frames" | wc -l)" -eq "$count" ] ||
    fail "$name: the Windows runner presented $(ls "$work/$name/windows/frames" | wc -l) frames, the Linux one $count"
  for frame in "$work/$name/linux/frames"/*.png; do
    other="$work/$name/windows/frames/$(basename "$frame")"
    [ -f "$other" ] || fail "$name: the Windows runner has no frame $(basename "$frame")"
    cmp -s "$frame" "$other" && continue
    # Not the same bytes: the same pixels still count.
    differing=$(compare -metric AE "$frame" "$other" null: 2>&1) || true
    [ "$differing" = "0" ] || fail "$name: frame $(basename "$frame") differs in $differing pixels"
  done
  if [ -f "$work/$name/linux/data/scores.dat" ]; then
    cmp "$work/$name/linux/data/scores.dat" "$work/$name/windows/data/scores.dat" ||
      fail "$name: the score files differ: Linux $(od -An -c "$work/$name/linux/data/scores.dat" | head -3), Windows $(od -An -c "$work/$name/windows/data/scores.dat" | head -3)"
  elif [ -e "$work/$name/windows/data/scores.dat" ] && [ ! -d "$work/$name/windows/data/scores.dat" ]; then
    fail "$name: the Windows runner made a score file the Linux one did not"
  fi
  compared=$((compared + count))
done
echo "windows runner test: ${#cases[@]} scripts, $compared frames, their transcripts and score files the same on both"

# File names in UTF-8, beyond what any ANSI code page spells: the data folder, the keys file and the screenshot.
named="$work/Zoë's scores ☃"
mkdir -p "$named"
printf 'x 1 Esc A Enter 4' >"$named/keys ☃.txt"
wine "$windows" --data-dir "$(windows_path "$named")" --keys-file "$(windows_path "$named/keys ☃.txt")" \
  --screenshot "$(windows_path "$named/shot ☃.png")" >"$work/named.out" 2>&1 ||
  fail "the runner with UTF-8 file names failed: $(cat "$work/named.out")"
grep -qx "ended: farewell" "$work/named.out" || fail "the runner with UTF-8 file names did not end at the farewell: $(cat "$work/named.out")"
[ "$(cat "$named/scores.dat")" = $'A 0 \r' ] || fail "no record in the folder named in UTF-8: $(ls "$named")"
[ -s "$named/shot ☃.png" ] || fail "no screenshot named in UTF-8: $(ls "$named")"
echo "windows runner test: a data folder, keys file and screenshot named in UTF-8 were used as named"

# A message names a Windows path as it was typed, its backslashes single.
status=0
wine "$windows" --keys-file 'C:\nope\x.keys' >/dev/null 2>"$work/nope.err" || status=$?
[ "$status" -eq 2 ] || fail "a missing keys file gave status $status, not 2: $(cat "$work/nope.err")"
grep -qF "the keys file 'C:\nope\x.keys'" "$work/nope.err" ||
  fail "a missing keys file's path is not shown as typed: $(cat "$work/nope.err")"

# Two Windows runners saving many games at once into one file: every record whole, each copy's in its order.
games=25
for copy in P Q; do
  script="x"
  for _ in $(seq $games); do script="$script 1 Esc $copy Enter"; done
  printf '%s' "$script 4" >"$work/$copy.keys"
done
mkdir -p "$work/race"
: >"$work/race/scores.dat"
for copy in P Q; do
  wine "$windows" --data-dir "$(windows_path "$work/race")" --keys-file "$(windows_path "$work/$copy.keys")" \
    >"$work/$copy.out" 2>&1 &
done
wait
for copy in P Q; do
  grep -qx "ended: farewell" "$work/$copy.out" || fail "the racing runner $copy did not end at the farewell: $(cat "$work/$copy.out")"
done
expected_lines=$((2 * games))
whole=$(grep -c $'^[PQ] 0 \r$' "$work/race/scores.dat" || true)
[ "$(wc -l <"$work/race/scores.dat")" -eq "$expected_lines" ] && [ "$whole" -eq "$expected_lines" ] ||
  fail "two runners saving at once left $(wc -l <"$work/race/scores.dat") lines, $whole whole records, not $expected_lines:
$(od -c "$work/race/scores.dat" | head -20)"
for copy in P Q; do
  [ "$(grep -c "^$copy " "$work/race/scores.dat")" -eq "$games" ] || fail "runner $copy's records are not all there"
done
echo "windows runner test: two runners saving $games games each at once kept all $expected_lines records whole"

# Another copy holding the lock: the save waits its three seconds, then the table's message; the file as it was.
mkdir -p "$work/held"
printf 'Old 1 \r\n' >"$work/held/scores.dat"
wine "$hold_lock" "$(windows_path "$work/held/scores.dat")" 30 >"$work/holder.out" 2>&1 &
holder=$!
for _ in $(seq 100); do grep -q locked "$work/holder.out" 2>/dev/null && break; sleep 0.1; done
grep -q locked "$work/holder.out" || fail "the lock holder did not take the lock: $(cat "$work/holder.out")"
before=$(date +%s%N)
wine "$windows" --data-dir "$(windows_path "$work/held")" --transcript x 1 Esc A Enter >"$work/held.out" 2>&1 || true
waited=$(( ($(date +%s%N) - before) / 1000000 ))
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
grep -qx "ended: failure: Permission denied" "$work/held.out" ||
  fail "a held lock did not end the save with 'Permission denied': $(tail -3 "$work/held.out")"
[ "$waited" -ge 3000 ] || fail "the save gave up after $waited ms, not after the lock's three seconds"
[ "$(cat "$work/held/scores.dat")" = $'Old 1 \r' ] || fail "the held file changed: $(od -c "$work/held/scores.dat")"
echo "windows runner test: a held lock gave 'Permission denied' after $waited ms, the file unchanged"
report_time "windows runner test: $(( ($(date +%s%N) - started) / 1000000 )) ms in all"
