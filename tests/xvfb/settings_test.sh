#!/usr/bin/env bash
# The settings kept between runs, in a real window under Xvfb: a window resized and moved, closed and
# reopened at the same size and place; flags over the file for one run; a place off every screen, a
# malformed file and --no-settings; --mute and Alt+Enter's fullscreen kept until undone.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: settings_test.sh PATH/TO/vantorisk
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
begin_test "settings test"
need_tools "xvfb, xdotool" Xvfb xdotool

start_xvfb 1600x1200
export SDL_AUDIODRIVER=dummy
keep_settings=1
settings="$XDG_CONFIG_HOME/vantorisk/settings.ini"
on_fail() { [ -f "$settings" ] && { echo "--- settings.ini:" >&2; cat "$settings" >&2; }; }
mkdir "$work/data"
launch_game() { exec "$game" --data-dir "$work/data" "$@" >/dev/null 2>"$work/stderr"; }

# The window's size and place as "WxH X,Y".
geometry() {
  xdotool getwindowgeometry "$window" | awk '/Position/ {split($2, p, ","); place = p[1] "," p[2]} /Geometry/ {size = $2} END {print size, place}'
}

# True when the window is at "WxH X,Y"; else says where it is.
at_geometry() {
  local now
  now=$(geometry)
  [ "$now" = "$1" ] && return 0
  echo "it is at $now" >&2
  return 1
}

# Waits up to two seconds for the window to be at "WxH X,Y"; fails with REASON otherwise.
expect_geometry() {
  wait_until 20 "the window at $1 ($2)" at_geometry "$1"
}

# The value of KEY in the settings file.
setting() { sed -n "s/^$1 = //p" "$settings"; }

# The first run: no file, the default window; resized and moved, then closed with the window manager's
# request (as the close button does).
start_game
expect_geometry "1280x960 160,120" "without a settings file the window is not the default"
xdotool windowsize "$window" 900 700
xdotool windowmove "$window" 120 80
expect_geometry "900x700 120,80" "xdotool could not resize the window"
kill -TERM "$game_pid"
wait_for_exit "the game did not end at SIGTERM"
[ -f "$settings" ] || fail "no settings.ini was written when the window closed"
[ "$(setting window_width)x$(setting window_height) $(setting window_x),$(setting window_y)" = "900x700 120,80" ] ||
  fail "settings.ini does not hold the window's size and place"
ls "$(dirname "$settings")" | grep -qv '^settings.ini$' && fail "something was left beside settings.ini: $(ls "$(dirname "$settings")")"

# Reopened at the same size and place; quit from the menu this time.
start_game
expect_geometry "900x700 120,80" "the window did not come back as it was left"
quit_from_title

# A flag overrides the file for its run.
start_game --scale 1
expect_geometry "640x480 480,360" "--scale 1 did not override the kept size"
xdotool windowmove "$window" 100 50
expect_geometry "640x480 100,50" "xdotool could not move the window"
quit_from_title

# A place off every screen is not restored: the window is centred.
sed -i 's/^window_x = .*/window_x = 5000/' "$settings"
start_game
expect_geometry "640x480 480,360" "a window kept off every screen was placed there"
quit_from_title

# --mute is kept until --sound; Alt+Enter's fullscreen is kept, with the window's own size beside it.
start_game --mute
quit_from_title
[ "$(setting mute)" = yes ] || fail "--mute was not kept"
start_game
xdotool key alt+Return
sleep 0.5
quit_from_title
[ "$(setting mute)/$(setting fullscreen)" = yes/yes ] || fail "the kept mute or Alt+Enter's fullscreen was lost"
[ "$(setting window_width)x$(setting window_height)" = 640x480 ] || fail "fullscreen wrote over the window's own size"
start_game --sound --window
quit_from_title
[ "$(setting mute)/$(setting fullscreen)" = no/no ] || fail "--sound or --window did not undo the kept setting"

# --no-settings neither reads nor writes the file.
cp "$settings" "$work/before.ini"
start_game --no-settings --scale 2
expect_geometry "1280x960 160,120" "--no-settings still read the file"
xdotool windowsize "$window" 700 500
quit_from_title
cmp -s "$settings" "$work/before.ini" || fail "--no-settings wrote the settings file"

# A malformed file: one line on stderr naming the line, the default window, and the file left as it is.
printf 'window_width = 900\nwindow_height = huge\n' >"$settings"
start_game
expect_geometry "1280x960 160,120" "a malformed file was not ignored"
xdotool key x 4
end_farewell
wait_for_exit "the game did not end at menu key 4" \
  "vantorisk: the settings file '$(shown "$settings")' is ignored and left as it is: line 2: window_height needs a whole number from 64 to 16384, not 'huge'"
[ "$(cat "$settings")" = "$(printf 'window_width = 900\nwindow_height = huge')" ] || fail "the malformed file was replaced"
echo "$test_name: passed"
