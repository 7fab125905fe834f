#!/usr/bin/env bash
# A session recorded by the real window under Xvfb (--record: keys typed ahead in bursts, a teleport,
# a bomb, a name, the score list, then the window closed), then picked on the page in headless
# Chromium, which plays it back to the runner's last screen for the same recording.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: window_session_test.sh SOURCE_DIR WORK_DIR PATH/TO/vantorisk PATH/TO/vantorisk-replay
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
source_dir=$(realpath "$1")
web_work=$(realpath -m "$2")
game=$(realpath "$3")
replay=$(realpath "$4")

begin_test "window session test"
on_fail() { [ -s "$work/session.keys" ] && { echo "--- the recording:" >&2; cat "$work/session.keys" >&2; }; }
need_tools "xvfb, xdotool" Xvfb xdotool

start_xvfb 1280x1024
export SDL_AUDIODRIVER=dummy
mkdir -p "$work/recorded"
launch_game() { exec "$game" "$@" >/dev/null 2>"$work/stderr"; }
keys() { xdotool key --delay "$1" "${@:2}"; }
repeat() { local n=$1 key=$2; for _ in $(seq "$n"); do echo "$key"; done; }

# The path the window's record/replay test plans with the runner (the boards are the same on every run).
start_game --data-dir "$work/recorded" --record "$work/session.keys"
sleep 1
keys 0 x 1 Down
keys 100 $(repeat 8 Down) $(repeat 3 Left)
sleep 0.7
keys 0 $(repeat 7 Left) Up Up Left Left
sleep 0.5
keys 0 $(repeat 5 Left) Down
sleep 0.5
keys 100 Escape Z o ediaeresis
sleep 0.5
keys 100 Return 2
sleep 0.5
kill -TERM "$game_pid"  # as closing the window: the list, which shows the name, stays the last screen
wait "$game_pid" 2>/dev/null || true
grep -q ' ë$' "$work/session.keys" || fail "the recording has no line for the ë typed"
tail -1 "$work/session.keys" | grep -q ' Close$' || fail "the recording does not end with the window closing"

VANTORISK_WEB_TEST=windowSessionPlaysBackOnThePage VANTORISK_DESKTOP_SESSION="$work/session.keys" \
  "$source_dir/tests/web/run_browser_tests.sh" --built "$source_dir" "$web_work" "$replay" ||
  fail "the page did not play the window's session back to the runner's last screen"
echo "window session test: $(grep -c '^at:' "$work/session.keys") presses recorded by the window, played back on the page"
