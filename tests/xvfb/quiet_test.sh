#!/usr/bin/env bash
# Without a sound device or without a display the game says nothing on stderr but its own words:
# the first bell opens the sound device (which fails here, or works), and a start without a display
# gives our two lines only, not the system libraries' complaints.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: quiet_test.sh PATH/TO/vantorisk
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
begin_test "quiet test"
need_tools "xvfb, xdotool" Xvfb xdotool

# No display at all, and no XDG_RUNTIME_DIR either: exactly our own message and the start-up failure.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER timeout 10 "$game" >/dev/null 2>"$work/stderr" ||
  status=$?
[ "$status" -eq 1 ] || fail "without a display the game exited with status $status, not 1"
printf '%s\n' "vantorisk: cannot open the window: no display: no desktop to show it on (DISPLAY and WAYLAND_DISPLAY are unset)" \
  "Device unavailable" >"$work/expected"
diff -u "$work/expected" "$work/stderr" >&2 || fail "without a display stderr holds more than our own message"

# A display, but whatever sound the machine has (none in a container): a bell, then quit.
start_xvfb 1280x1024
mkdir "$work/data"
# Whatever sound driver the machine would pick, with no runtime folder either; the folder a sound client then
# makes in TMPDIR (and its link under HOME) goes with the test's own folder.
launch_game() {
  cd "$work" && exec env -u SDL_AUDIODRIVER -u XDG_RUNTIME_DIR HOME="$work" TMPDIR="$work" VANTORISK_DATA_DIR="$work/data" "$game" \
    >/dev/null 2>"$work/stderr"
}
start_game
# The euro sign is not in the game's code page: it rings the bell (and is no key for the title).
xdotool key EuroSign
sleep 1
xdotool key x
sleep 0.5
xdotool key 4
end_farewell
wait_for_end "the game did not end at menu key 4"
[ -s "$work/stderr" ] && fail "the game wrote to stderr after a bell"
# A display no server serves: our own words again, naming it. Not the number this test's server had:
# once it is free, another test's server can take it at any moment, and the game would open a window
# there. Servers take the lowest free number, so one thousands above it stays unserved.
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
number=$((5000 + $$ % 4000))
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
export DISPLAY=":$number"
status=0
env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER timeout 10 "$game" >/dev/null 2>"$work/stderr" || status=$?
[ "$status" -eq 1 ] || fail "with a display no server serves the game exited with status $status, not 1"
printf '%s\n' "vantorisk: cannot open the window: no display: the X display '$DISPLAY' cannot be reached" \
  "Device unavailable" >"$work/expected"
diff -u "$work/expected" "$work/stderr" >&2 || fail "with a display no server serves stderr holds more than our own message"
echo "quiet test: no display, a display no server serves and a bell without a sound device left stderr to the game's own words"
