#!/usr/bin/env bash
# The game waiting at the menu makes no system call at all: nothing polls for gamepads, the clock or
# the X server while no key comes (strace on every thread for 4 s, longer than any polling period seen).
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: idle_test.sh PATH/TO/vantorisk
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")

begin_test "idle test"
need_tools "xvfb, xdotool, strace" Xvfb xdotool strace

start_xvfb 1280x1024
export SDL_AUDIODRIVER=dummy
export VANTORISK_DATA_DIR="$work/game"
mkdir -p "$work/game"

launch_game() { cd "$work/game" && exec "$game" "$@" >/dev/null 2>"$work/stderr"; }

start_game
xdotool key x
sleep 1.5  # the menu drawn and the wait for a key begun
# strace lists the call each thread sleeps in as it attaches ("resuming") and as it lets go; any other line is a call made.
timeout -s INT 4 strace -f -tt -p "$game_pid" -o "$work/calls" 2>"$work/strace.log" || true
[ -s "$work/calls" ] || fail "strace traced nothing: $(cat "$work/strace.log")"
grep -v -e 'restart_syscall(<... resuming' -e '<detached ...>' -e 'resumed>' "$work/calls" >"$work/made" || true
[ -s "$work/made" ] && fail "the game idle at the menu made $(wc -l <"$work/made") system calls in 4 s, the first:" \
  "$(head -5 "$work/made")"
xdotool key 4
end_farewell
wait_for_exit "the game did not end at menu key 4"
echo "idle test: no system call in 4 s at the menu"
