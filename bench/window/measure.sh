#!/usr/bin/env bash
# The window's figures under Xvfb: the probe's start-up, pacing and per-frame CPU, then the real
# game's idle CPU at the menu, CPU per title frame and peak memory.
#
# Usage: bench/window/measure.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" SDL_AUDIODRIVER=dummy VANTORISK_DATA_DIR="$work"

"$build/vantorisk_window_probe"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
/usr/bin/time -v -o "$work/time" "$build/vantorisk" 2>/dev/null &
timed=$!
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^VANTORISK II$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
game=$(pgrep -P "$timed" -x vantorisk)
hz=$(getconf CLK_TCK)
xdotool mousemove --window "$window" 40 40
sleep 1
before=$(cpu_ticks "$game")
sleep 10
after=$(cpu_ticks "$game")
echo "title: $(echo "scale=2; ($after - $before) * 1000 / $hz / (10 / 0.0377656)" | bc) ms CPU per presented frame (10 s, 26.5 frames a second)"
xdotool key x
sleep 1
before=$(cpu_ticks "$game")
sleep 10
after=$(cpu_ticks "$game")
echo "menu, waiting for a key: $(echo "scale=2; ($after - $before) * 100 / $hz / 10" | bc) % of one core over 10 s ($((after - before)) ticks of 1/$hz s)"
xdotool key 4
wait "$timed"
echo "peak memory of the game: $(awk -F': ' '/Maximum resident/ {printf "%.1f MB", $2 / 1024}' "$work/time")"
