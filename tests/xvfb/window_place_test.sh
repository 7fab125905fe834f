#!/usr/bin/env bash
# The window comes back where it was under a window manager that frames it: placed once, then reopened
# 20 times, its picture area stays on the same pixel at the same size and each run leaves the settings file
# as it found it; fullscreen comes back and leaves to that place; a place kept off every screen is left to
# the manager. The reopenings run in lanes side by side, each on a display and manager of its own.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: window_place_test.sh PATH/TO/vantorisk openbox|icewm [RUNS [LANES]] (one case a manager)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
case ${2:-} in
  openbox) wm="openbox --sm-disable" ;;
  icewm) wm="icewm" ;;
  *) echo "window_place_test.sh: the manager is openbox or icewm, not '${2:-}'" >&2; exit 2 ;;
esac
runs=${3:-20}
lanes=${4:-4}
begin_test "window place test under $2"
need_tools "xvfb, xdotool, x11-utils, $2" Xvfb xdotool xwininfo xprop "$2"

export SDL_AUDIODRIVER=dummy
keep_settings=1
# Five games start at once, each on a display and manager just started: each window is given thirty
# seconds to appear on a busy machine.
window_wait=300
settings="$XDG_CONFIG_HOME/vantorisk/settings.ini"
on_fail() {
  [ -f "$settings" ] && { echo "--- settings.ini:" >&2; cat "$settings" >&2; }
  [ -n "${DISPLAY:-}" ] || return 0
  echo "--- at ${step:-the placement}, the game's windows on $DISPLAY:" >&2
  xwininfo -root -tree 2>&1 | grep -i vantorisk >&2 || echo "(none)" >&2
  for id in $(xdotool search --name '^VANTORISK II' 2>/dev/null); do xwininfo -id "$id" | grep 'Map State' >&2; done
}
mkdir "$work/data"
launch_game() { exec "$game" --data-dir "$work/data" "$@" >/dev/null 2>"$work/stderr"; }

# The picture area's size and place on the screen as "WxH X,Y", as the X server has it.
geometry() {
  xwininfo -id "$window" 2>/dev/null |
    awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2}
         END {print w "x" h, x "," y}'
}

# Waits up to three seconds for the window to be at "WxH X,Y" and to stay there for half a second;
# fails with REASON otherwise.
expect_geometry() {
  local steady=0
  for _ in $(seq 30); do
    if [ "$(geometry)" = "$1" ]; then
      steady=$((steady + 1))
      [ "$steady" -ge 5 ] && return 0
    else
      steady=0
    fi
    sleep 0.1
  done
  fail "$2: the window is at $(geometry), not $1"
}

# Waits up to five seconds for the window to stay at one place and size for half a second (the manager
# has framed or moved it), and prints it as "WxH X,Y"; fails with REASON otherwise.
steady_geometry() {
  local steady=0 last="" now
  for _ in $(seq 50); do
    now=$(geometry)
    if [ "$now" = "$last" ]; then
      steady=$((steady + 1))
      [ "$steady" -ge 4 ] && { echo "$now"; return 0; }
    else
      steady=0 last=$now
    fi
    sleep 0.1
  done
  fail "$2: the window did not keep still; it is at $(geometry)"
}

# The value of KEY in the settings file.
setting() { sed -n "s/^$1 = //p" "$settings"; }

# Starts Xvfb with window manager WM (its command line) and waits until it manages windows.
start_desktop() {
  stop_manager
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  start_xvfb 1920x1080
  start_manager "$@"
}

name=${wm%% *}
# shellcheck disable=SC2086
start_desktop $wm
rm -rf "$XDG_CONFIG_HOME"
# Placed by hand once: the frame must be known before xdotool's move means the picture area's place.
start_game --scale 1
steady_geometry "under $name the new window" >/dev/null
xdotool windowmove "$window" 700 300
kept=$(steady_geometry "under $name the window moved by hand")
quit_from_title
[ "$(setting window_x),$(setting window_y)" = "${kept#* }" ] ||
  fail "under $name the settings file does not hold the window's place ${kept#* }"
stop_manager
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
cp "$settings" "$work/placed.ini"

# placed COMMAND...: COMMAND on a display and manager of its own, from a copy of the settings the placement
# left (in a lane).
placed() {
  mkdir -p "$work/data"
  export XDG_CONFIG_HOME=$work/config
  settings="$XDG_CONFIG_HOME/vantorisk/settings.ini"
  mkdir -p "$(dirname "$settings")"
  cp "$work/../placed.ini" "$settings"
  # shellcheck disable=SC2086
  start_desktop $wm
  "$@"
}

# reopen FIRST LAST: the runs FIRST to LAST of $runs, one after the other; each comes back at the kept
# place and leaves the settings file as the placement left it, so the lanes' runs are the chain's.
reopen() {
  local run
  for run in $(seq "$1" "$2"); do
    step="run $run of $runs"
    start_game
    expect_geometry "$kept" "under $name, run $run of $runs"
    quit_from_title
    cmp -s "$settings" "$work/../placed.ini" ||
      fail "under $name run $run of $runs left the settings file other than the placement did (it was:" \
        "$(grep -v '^#' "$work/../placed.ini" | tr '\n' ' '))"
  done
}

# Fullscreen comes back, and leaving it puts the window back where it was; then a place off every screen
# is not restored: the manager places the window on the screen.
fullscreen_and_off_screen() {
  step="the fullscreen runs"
  start_game
  expect_geometry "$kept" "under $name, before fullscreen"
  xdotool key alt+Return
  expect_geometry "1920x1080 0,0" "under $name Alt+Enter did not fill the screen"
  quit_from_title
  start_game
  expect_geometry "1920x1080 0,0" "under $name the kept fullscreen did not come back"
  xdotool key alt+Return
  expect_geometry "$kept" "under $name leaving the kept fullscreen"
  quit_from_title

  sed -i 's/^window_x = .*/window_x = 5000/' "$settings"
  start_game
  off=$(steady_geometry "under $name a window kept off every screen")
  read -r size place <<<"$off"
  x=${place%,*}
  [ "$size" = "${kept%% *}" ] && ((x >= 0 && x + ${size%x*} <= 1920)) ||
    fail "under $name a window kept off every screen is at $size $place"
  quit_from_title
}

((lanes >= 1 && lanes <= runs)) || fail "the lanes are 1 to $runs, not $lanes"
first=1
for number in $(seq "$lanes"); do
  last=$((number * runs / lanes))
  lane "lane$number" placed reopen "$first" "$last"
  first=$((last + 1))
done
lane lane0 placed fullscreen_and_off_screen
failed=0
for pid in "${lane_pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
[ "$failed" -eq 0 ] || fail "under $name $failed of $((lanes + 1)) lanes failed (their messages are above)"
echo "$test_name: under $name the window came back at $kept $runs times, in $lanes lanes"
echo "$test_name: passed"
