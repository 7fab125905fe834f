#!/usr/bin/env bash
# The game's flags in a real window under Xvfb: the window's size for --scale and without it, the
# data folder of --data-dir, F12's screenshot there at the title's 4:3 shape, and the first window
# with a window manager's frame inside the screen.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: flags_test.sh PATH/TO/vantorisk
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
begin_test "flags test"
need_tools "xvfb, xdotool, imagemagick, x11-utils" Xvfb xdotool identify xprop xwininfo

start_xvfb 1600x1200
export SDL_AUDIODRIVER=dummy
# The environment's folder is not the one the flag names: the flag must win.
export VANTORISK_DATA_DIR="$work/elsewhere"
mkdir -p "$work/elsewhere"

# The game with start_game's flags, started in the temporary folder.
launch_game() { cd "$work" && exec "$game" "$@" >/dev/null 2>"$work/stderr"; }

# The window's size: N x 640 x 480 when asked, else the largest multiple that fits 1600 x 1200.
cases=("--scale 1:640x480" "--scale=2:1280x960" ":1280x960" "--window --mute:1280x960")
for entry in "${cases[@]}"; do
  flags=${entry%%:*} expected=${entry##*:}
  # shellcheck disable=SC2086
  start_game $flags
  size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
  [ "$size" = "$expected" ] || fail "with '$flags' the window is $size, not $expected"
  quit_from_title
done

# --data-dir: the score file and F12's screenshot land there; the title's shot is 640 x 480.
mkdir "$work/data"
rm -f "$work/elsewhere/scores.dat"  # made by the runs above, which had no --data-dir
start_game --data-dir "$work/data"
sleep 0.5
xdotool key F12
wait_until 50 "F12 at the title to save screenshot-0001.png in the --data-dir folder" test -s "$work/data/screenshot-0001.png"
quit_from_title
[ -f "$work/data/scores.dat" ] || fail "--data-dir's folder has no scores.dat"
[ -e "$work/elsewhere/scores.dat" ] && fail "the game used VANTORISK_DATA_DIR despite --data-dir"
shape=$(identify -format '%wx%h' "$work/data/screenshot-0001.png")
[ "$shape" = "640x480" ] || fail "the title's screenshot is $shape, not 640x480"
# Under a window manager the first window and its frame fit the screen: on 1600 x 1200 twice 640 x 480
# still fits with openbox's frame, on a second screen of 1280 x 1024 it no longer does.
command -v openbox >/dev/null || fail "openbox is missing (install openbox)"
for entry in "1600x1200:1280x960" "1280x1024:640x480"; do
  screen=${entry%%:*} expected=${entry##*:}
  stop_manager
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  start_xvfb "$screen"
  start_manager openbox --sm-disable
  start_game
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
  size="" x=0 y=0
  for _ in $(seq 30); do
    read -r x y size < <(xwininfo -id "$window" |
      awk '/upper-left X:/ {x=$4} /upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w "x" h}')
    [ "$size" = "$expected" ] && break
    sleep 0.1
  done
  [ "$size" = "$expected" ] || fail "on $screen under a window manager the window is $size, not $expected"
  width=${expected%x*} height=${expected#*x}
  (( x - left >= 0 && y - top >= 0 && x + width + right <= ${screen%x*} && y + height + bottom <= ${screen#*x} )) ||
    fail "on $screen the framed window ($x,$y $size, frame $left $right $top $bottom) leaves the screen"
  quit_from_title
done
echo "flags test: ${#cases[@]} window sizes, the data folder, F12's 4:3 screenshot and the framed first window as asked"
