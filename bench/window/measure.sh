#!/usr/bin/env bash
# The window's figures under Xvfb on a screen of the given size: the probe's start-up, pacing and
# per-frame CPU, then sessions of the real game with its window as large as the screen (there is no
# window manager to make it fullscreen, so the window is resized to the whole screen; the game draws
# it exactly as a fullscreen one): CPU per title frame of the game and of the X server, key-to-picture
# latency of menu "1" to the board and of an arrow key to the moved walker, idle CPU at the menu,
# and peak memory. Several sessions give medians; other work on the machine makes single runs noisy.
#
# Usage: bench/window/measure.sh BUILD_DIR [WIDTHxHEIGHT [SESSIONS [GAME FLAG...]]]
#   defaults: build, 1280x1024, 3 sessions
set -euo pipefail
build=$(realpath "${1:-build}")
size=${2:-1280x1024}
sessions=${3:-3}
shift $(($# < 3 ? $# : 3))
flags=("$@")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
c++ -O2 -o "$work/key_latency" "$here/key_latency.cpp" -lX11 -lXi
# -noreset: an X server resets when its last client leaves, and a game started during the reset
# finds no display.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" SDL_AUDIODRIVER=dummy VANTORISK_DATA_DIR="$work"
echo "screen $size, build $build ${flags[*]}; load $(cut -d' ' -f1-3 /proc/loadavg)"

"$build/vantorisk_window_probe"

hz=$(getconf CLK_TCK)
frames_per_second=26.4792  # one title step per 22 x 2048 / 1193182 s
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
median() { sort -g | awk '{v[NR] = $1} END {if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
maximum() { sort -g | tail -1; }
: >"$work/title-game" >"$work/title-x" >"$work/board" >"$work/arrow" >"$work/idle" >"$work/calls" >"$work/memory"

session() {
  # --no-settings: each session opens as the flags say, not as the last one closed.
  /usr/bin/time -v -o "$work/time" "$build/vantorisk" --no-settings "${flags[@]}" >/dev/null 2>&1 &
  local timed=$! window="" game
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^VANTORISK II$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  game=$(pgrep -P "$timed" -x vantorisk)
  local width=${size%x*} height=${size#*x}
  xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"
  for _ in $(seq 50); do
    [ "$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')" = "$size" ] && break
    sleep 0.1
  done
  xdotool mousemove --window "$window" 40 40  # no window manager: the focus follows the pointer
  sleep 1

  local before after xbefore xafter
  before=$(cpu_ticks "$game") xbefore=$(cpu_ticks "$xvfb")
  sleep 10
  after=$(cpu_ticks "$game") xafter=$(cpu_ticks "$xvfb")
  echo "scale=3; ($after - $before) * 1000 / $hz / (10 * $frames_per_second)" | bc >>"$work/title-game"
  echo "scale=3; ($xafter - $xbefore) * 1000 / $hz / (10 * $frames_per_second)" | bc >>"$work/title-x"

  xdotool key x
  sleep 1
  before=$(cpu_ticks "$game")
  sleep 10
  after=$(cpu_ticks "$game")
  echo "$((after - before))" >>"$work/idle"
  # The system calls of every thread over 10 more seconds of the idle menu (strace -c's total).
  timeout -s INT 10 strace -f -c -p "$game" -o "$work/strace" 2>/dev/null || true
  awk '$NF == "total" {print $4; found = 1} END {if (!found) print 0}' "$work/strace" >>"$work/calls"

  # Five games: menu "1" until the board's white outline shows, then the walker left and right
  # from its start cell until its new cell changes, then Escape and a name back to the menu.
  for _ in 1 2 3 4 5; do
    "$work/key_latency" "$window" 100 60 300 1 white xdotool key 1 >>"$work/board"
    sleep 0.3
    for _ in 1 2 3; do
      "$work/key_latency" "$window" 390 60 31 31 changed xdotool key Left >>"$work/arrow"
      sleep 0.15
      "$work/key_latency" "$window" 420 60 31 31 changed xdotool key Right >>"$work/arrow"
      sleep 0.15
    done
    xdotool key Escape
    sleep 0.3
    xdotool key A Return
    sleep 0.5
  done
  xdotool key 4
  wait "$timed"
  awk -F': ' '/Maximum resident/ {printf "%.1f\n", $2 / 1024}' "$work/time" >>"$work/memory"
  rm -f "$work/scores.dat"
}

for number in $(seq "$sessions"); do
  session
  echo "session $number: title $(tail -1 "$work/title-game") ms game + $(tail -1 "$work/title-x") ms X server" \
    "per frame; board $(tail -5 "$work/board" | median) ms, arrow $(tail -6 "$work/arrow" | median) ms (medians);" \
    "idle $(tail -1 "$work/idle") ticks, $(tail -1 "$work/calls") system calls; peak $(tail -1 "$work/memory") MB;" \
    "load $(cut -d' ' -f1-3 /proc/loadavg)"
done
echo "medians of $sessions sessions at $size:"
echo "  title, CPU per frame: game $(median <"$work/title-game") ms, X server $(median <"$work/title-x") ms"
echo "  menu \"1\" to the board shown: $(median <"$work/board") ms (max $(maximum <"$work/board") ms)"
echo "  arrow key to the moved walker shown: $(median <"$work/arrow") ms (max $(maximum <"$work/arrow") ms)"
echo "  menu, waiting for a key: $(median <"$work/idle") ticks of 1/$hz s over 10 s, $(median <"$work/calls") system calls in 10 s (max $(maximum <"$work/calls"))"
echo "  peak memory of the game: $(median <"$work/memory") MB"
