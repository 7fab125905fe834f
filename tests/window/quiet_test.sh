#!/usr/bin/env bash
# Without a sound device or without a display the game says nothing on stderr but its own words:
# the first bell opens the sound device (which fails here, or works), and a start without a display
# gives our two lines only, not the system libraries' complaints.
#
# Usage: quiet_test.sh PATH/TO/vantorisk
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
game=$(realpath "$1")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  # A display that has gone away: our own words again, naming it.
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
status=0
env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER timeout 10 "$game" >/dev/null 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || fail "with its display gone the game exited with status $status"
printf '%s\n' "vantorisk: cannot open the window: no display: the X display '$DISPLAY' cannot be reached" \
  "Device unavailable" >"$work/expected"
diff -u "$work/expected" "$work/stderr" >&2 || fail "with its display gone stderr holds more than our own message"
echo "quiet test: $*" >&2
  [ -s "$work/stderr" ] && { echo "--- the game's stderr:" >&2; cat "$work/stderr" >&2; }
  exit 1
}
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || fail "$tool is missing (install xvfb, xdotool)"; done

# No display at all, and no XDG_RUNTIME_DIR either: exactly our own message and the start-up failure.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER timeout 10 "$game" >/dev/null 2>"$work/stderr" ||
  status=$?
[ "$status" -eq 0 ] || fail "without a display the game exited with status $status"
printf '%s\n' "vantorisk: cannot open the window: no display: no desktop to show it on (DISPLAY and WAYLAND_DISPLAY are unset)" \
  "Device unavailable" >"$work/expected"
diff -u "$work/expected" "$work/stderr" >&2 || fail "without a display stderr holds more than our own message"

# A display, but whatever sound the machine has (none in a container): a bell, then quit.
start_xvfb 1280x1024
pids+=("$xvfb_pid")
mkdir "$work/data"
(cd "$work" && exec env -u SDL_AUDIODRIVER -u XDG_RUNTIME_DIR DISPLAY=":$(head -1 "$work/display")" \
  VANTORISK_DATA_DIR="$work/data" "$game" >/dev/null 2>"$work/stderr") &
game_pid=$!
pids+=("$game_pid")
export DISPLAY=":$(head -1 "$work/display")"
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^VANTORISK II$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled VANTORISK II appeared"
xdotool mousemove --window "$window" 40 40
# The euro sign is not in the game's code page: it rings the bell (and is no key for the title).
xdotool key EuroSign
sleep 1
xdotool key x
sleep 0.5
xdotool key 4
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game_pid" 2>/dev/null && fail "the game did not end at menu key 4"
status=0
wait "$game_pid" || status=$?
[ "$status" -eq 0 ] || fail "the game exited with status $status"
[ -s "$work/stderr" ] && fail "the game wrote to stderr after a bell"
# A display that has gone away: our own words again, naming it.
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
status=0
env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER timeout 10 "$game" >/dev/null 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || fail "with its display gone the game exited with status $status"
printf '%s\n' "vantorisk: cannot open the window: no display: the X display '$DISPLAY' cannot be reached" \
  "Device unavailable" >"$work/expected"
diff -u "$work/expected" "$work/stderr" >&2 || fail "with its display gone stderr holds more than our own message"
echo "quiet test: no display, a display gone and a bell without a sound device left stderr to the game's own words"
