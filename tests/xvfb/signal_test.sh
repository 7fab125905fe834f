#!/usr/bin/env bash
# The windowed game under signals and limits from outside: SIGHUP as SIGTERM, a score file locked by
# another program while the window keeps answering, and a file-size limit at save time.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: signal_test.sh PATH/TO/vantorisk
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")

begin_test "signal test"
# The lock holder's own child, which killing the holder would leave behind.
on_cleanup() { [ -n "${holder:-}" ] && kill $(pgrep -P "$holder") 2>/dev/null; }
on_fail() {
  # A case runs in a subshell of its own, whose game the script's cleanup does not see.
  [ -n "${game_pid:-}" ] && kill -9 "$game_pid" 2>/dev/null
  echo "--- DISPLAY=${DISPLAY:-}; Xvfb said:" >&2; cat "$work/xvfb.log" >&2
}
need_tools "xvfb, xdotool, util-linux" Xvfb xdotool prlimit flock

start_xvfb 1280x1024
export SDL_AUDIODRIVER=dummy
export VANTORISK_DATA_DIR="$work/game"
mkdir -p "$work/game"
scores="$work/game/scores.dat"

# The game after any prefix command such as prlimit (start_game's arguments). Its stderr goes through
# a pipe, which a file-size limit does not cut short.
launch_game() { cd "$work/game" && exec "$@" "$game" >/dev/null 2> >(cat >"$work/stderr"); }

# Waits up to `tenths` tenths of a second for the game to end; sets `status` (128 + N for signal N).
await_exit() {
  local tenths=$1
  for _ in $(seq "$tenths"); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && return 1
  status=0
  wait "$game_pid" || status=$?
  sleep 0.2  # the stderr pipe's reader finishes
  return 0
}

# True while the game holds scores.dat open: it is inside the save, from the prompt to the write.
holds_scores() {
  local fd
  for fd in /proc/"$game_pid"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$scores" ] && return 0
  done
  return 1
}

await_save() {
  for _ in $(seq 600); do holds_scores && return 0; sleep 0.05; done
  fail "the game never opened scores.dat to save within 30 s"
}

signal_ignored() {  # signal number; true when the game started with it ignored
  local mask
  mask=$(awk '/^SigIgn:/ {print $2}' "/proc/$game_pid/status")
  (((16#$mask >> ($1 - 1)) & 1))
}

# 1. SIGHUP at the menu ends the run as SIGTERM does: status 0, no report.
case_hang_up() {
  start_game
  xdotool key x
  sleep 0.5
  if signal_ignored 1 || signal_ignored 15; then
    echo "signal test: SIGHUP or SIGTERM ignored where the game was started; the SIGHUP case is skipped"
    kill -9 "$game_pid"
    wait "$game_pid" || true
  else
    kill -HUP "$game_pid"
    await_exit 50 || fail "SIGHUP did not end the run within 5 s"
    [ "$status" -eq 0 ] || fail "after SIGHUP the game exited with status $status"
    [ -s "$work/stderr" ] && fail "after SIGHUP the game wrote to stderr"
  fi
  return 0
}

# 2. Another program holds a lock on the file: the save waits, the window still answers, and SIGTERM
# during the wait ends the run at once, long before the wait's three seconds are up.
case_lock_and_terminate() {
  start_game
  xdotool key x 1 Escape A n n Return
  await_save
  sleep 0.5
  sent=$(date +%s%N)
  kill -TERM "$game_pid"
  await_exit 100 || fail "SIGTERM during the lock wait did not end the run within 10 s"
  took=$((($(date +%s%N) - sent) / 1000000))
  [ "$status" -eq 0 ] || fail "after SIGTERM during the lock wait the game exited with status $status"
  # Had the SIGTERM waited for the lock wait to give up, the run would have ended with its report.
  [ -s "$work/stderr" ] && fail "the run ended with a report $took ms after SIGTERM, not at the SIGTERM"
  [ "$(od -An -tx1 "$scores")" = "$(printf 'Old 1 \r\n' | od -An -tx1)" ] || fail "the locked file changed"
  return 0
}

# ... and without a signal the wait ends after three seconds with the sharing conflict's report.
case_lock_wait_ends() {
  start_game
  xdotool key x 1 Escape A n n Return
  await_save
  for _ in $(seq 80); do holds_scores || break; sleep 0.1; done
  holds_scores && fail "the save still waits for the lock after 8 s"
  xdotool key x
  await_exit 50 || fail "the game did not end after the report's key"
  grep -Eq '^Permission denied in module VANTORIS at address [0-9A-F]{4}:[0-9A-F]{4}$' "$work/stderr" ||
    fail "no 'Permission denied' report after the lock wait"
  [ "$(od -An -tx1 "$scores")" = "$(printf 'Old 1 \r\n' | od -An -tx1)" ] || fail "the locked file changed"
  return 0
}

# 3. A file-size limit reached while the record is written: "Disk full" and the file as it was, not a
# death by SIGXFSZ half way through the record.
case_file_size() {
  printf 'Old 1 \r\n' >"$scores"
  start_game prlimit --fsize=12
  xdotool key x 1 Escape A n n Return
  # The save is over at once; a key ends the report's wait (one typed before it comes is discarded).
  for _ in $(seq 20); do
    sleep 0.5
    kill -0 "$game_pid" 2>/dev/null || break
    xdotool key x
  done
  await_exit 20 || fail "the game did not end: no failure report awaited a key after the save"
  [ "$status" -eq 0 ] || fail "under a file-size limit the game exited with status $status (153: killed by SIGXFSZ)"
  grep -Eq '^Disk full in module VANTORIS at address [0-9A-F]{4}:[0-9A-F]{4}$' "$work/stderr" ||
    fail "no 'Disk full' report under the file-size limit"
  [ "$(od -An -tx1 "$scores")" = "$(printf 'Old 1 \r\n' | od -An -tx1)" ] || fail "the file changed under the limit"
  return 0
}

case_hang_up
printf 'Old 1 \r\n' >"$scores"
# -o: the lock is flock's own, let go when flock is killed; its sleep must not keep the test's output open.
flock -o "$scores" sleep 60 </dev/null >/dev/null 2>&1 &
holder=$!
release_lock() {
  kill $(pgrep -P "$holder") "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""  # its number may go to another process now: the cleanup must not look for its children
}
wait_until 100 "the lock holder to take its lock on scores.dat" eval '! flock -n "$scores" true'
case_lock_and_terminate
case_lock_wait_ends
release_lock
case_file_size
echo "signal test: SIGHUP, SIGTERM in a lock wait, the lock wait's end and a file-size limit all ended as they should"
