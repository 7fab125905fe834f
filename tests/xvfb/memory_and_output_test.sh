#!/usr/bin/env bash
# The windowed game with its standard output closed and under address-space limits: a closed output is a
# failed write, never SIGPIPE's exit 141 after a save; memory running out anywhere in a played-back session
# ends with "Out of memory" and status 0, never std::terminate, and the score file whole.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: memory_and_output_test.sh PATH/TO/vantorisk PATH/TO/vantorisk-replay
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
replay=$(realpath "$2")

begin_test "memory and output test"
on_fail() { echo "--- DISPLAY=${DISPLAY:-}; Xvfb said:" >&2; cat "$work/xvfb.log" >&2; }
need_tools "xvfb, xdotool, util-linux" Xvfb xdotool prlimit

start_xvfb 1280x1024
export SDL_AUDIODRIVER=dummy
mkdir -p "$work/game"
scores="$work/game/scores.dat"
old=$(printf 'Old 1 \r\n' | od -An -tx1)
saved=$(printf 'Old 1 \r\nAnn 0 \r\n' | od -An -tx1)

# 1. Standard output a pipe whose reader has gone: the save, then the farewell written into the closed
# pipe, and the game still ends with status 0.
launch_game() { cd "$work/game" && exec "$game" --data-dir "$work/game" 2> >(cat >"$work/stderr") > >(:); }
printf 'Old 1 \r\n' >"$scores"
sleep 0.2  # the pipe's reader is gone before the game writes
start_game
xdotool key x 1 Escape A n n Return
wait_until 100 "the save with the output closed" eval '[ "$(od -An -tx1 "$scores")" = "$saved" ]'
sleep 0.5
xdotool key 4
end_farewell
wait_for_end "the game did not end at menu key 4 with its output closed"

# 2. A session played back under address-space limits from too little to enough: each run ends with its
# farewell or with "Out of memory", status 0.
if ldd "$game" 2>/dev/null | grep -q 'libasan'; then
  echo "memory and output test: a closed standard output after a save ended with status 0; the address-space" \
    "sweep is skipped: AddressSanitizer maps terabytes of shadow memory, so the game cannot start under a few MB"
  exit 0
fi
"$replay" --data-dir "$work/game" --record "$work/session.keys" gap:0.2 x 1 Down Esc A n n Enter 2 x 4 >/dev/null
session=$work/session.keys
# One limit's run, in a folder of its own with its own score file: prints skipped (the loader could not
# map the libraries), oom or farewell, or fails naming the limit.
limit_run() {
  local mb=$1 status=0 scores_now
  work=$work/limit-$mb
  on_fail() { :; }  # the display is the whole test's, told once by its own failure
  mkdir -p "$work/game"
  scores="$work/game/scores.dat"
  printf 'Old 1 \r\n' >"$scores"
  # Its own settings too: the runs side by side would otherwise save into one settings folder at once.
  (
    cd "$work/game" && XDG_CONFIG_HOME=$work/config exec prlimit --as=$((mb * 1024 * 1024)) "$game" \
      --data-dir "$work/game" --play "$session" >"$work/stdout" 2>"$work/stderr"
  ) &
  game_pid=$!
  for _ in $(seq 200); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "under $mb MB the game still runs after 20 s"
  wait "$game_pid" || status=$?
  # Below what the system's loader needs to map the libraries the program never starts.
  if [ "$status" -eq 127 ] && grep -q "error while loading shared libraries" "$work/stderr"; then
    echo skipped
    return 0
  fi
  [ "$status" -eq 0 ] || fail "under $mb MB the game exited with status $status: $(head -c 400 "$work/stderr")"
  scores_now=$(od -An -tx1 "$scores")
  [ "$scores_now" = "$old" ] || [ "$scores_now" = "$saved" ] || fail "under $mb MB the score file is $scores_now"
  if grep -q "Out of memory" "$work/stderr"; then
    echo oom
  elif grep -qx "Thank you for playing my game!!!" "$work/stdout"; then
    echo farewell
  else
    fail "under $mb MB the game ended neither with its farewell nor out of memory: $(head -c 400 "$work/stderr")"
  fi
}
# The limits run side by side, a few at a time (each on the one display, played back without keys).
side_by_side=6
pids=() limits=()
failed=""
collect() {
  wait "${pids[0]}" || failed="$failed ${limits[0]}"
  pids=("${pids[@]:1}") limits=("${limits[@]:1}")
}
for mb in $(seq 16 1 44); do
  [ "${#pids[@]}" -lt "$side_by_side" ] || collect
  (trap stop_jobs EXIT; limit_run "$mb" >"$work/result-$mb") &
  pids+=($!) limits+=("$mb")
done
while [ "${#pids[@]}" -gt 0 ]; do collect; done
[ -z "$failed" ] || fail "under the limits of$failed MB the played-back session failed (the messages are above)"
out_of_memory=$(cat "$work"/result-* | grep -cx oom || true)
farewell=$(cat "$work"/result-* | grep -cx farewell || true)
[ "$out_of_memory" -gt 0 ] || fail "no limit was low enough to run out of memory"
[ "$farewell" -gt 0 ] || fail "no limit was high enough to play the session through"
echo "memory and output test: a closed standard output after a save, and $out_of_memory runs out of memory" \
  "and $farewell played through under address-space limits, all ended with status 0"
