#!/usr/bin/env bash
# The real game in windows larger than the picture and in fullscreen: the picture takes the place the
# fit rule gives it (a whole multiple of 640 x 480 where it fills 90 % of the limiting side, else the
# whole 4:3 space), every pixel of it is the runner's screen scaled by the same rule, every pixel around
# it is black, and wherever a screen pixel's neighbours share its colour the window keeps that colour
# exactly at the pixel's middle. Screens that change only a few rows (a name being typed) show the
# same. --integer keeps to whole multiples, --smooth always fills.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: scaled_window_test.sh PATH/TO/vantorisk PATH/TO/vantorisk-replay PATH/TO/vantorisk_scale_screen
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
replay=$(realpath "$2")
scale_screen=$(realpath "$3")

begin_test "scaled window test"
need_tools "xvfb, xdotool, imagemagick, openbox, x11-utils" Xvfb xdotool import convert compare openbox xprop

export SDL_AUDIODRIVER=dummy
export VANTORISK_DATA_DIR="$work/game"
mkdir -p "$work/game"

launch_game() { cd "$work/game" && exec "$game" "$@" >/dev/null 2>"$work/stderr"; }

# A screen of WIDTH x HEIGHT, with a window manager when asked (fullscreen needs one).
start_screen() {
  local size=$1 manager=${2:-}
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  stop_manager
  start_xvfb "$size"
  [ -z "$manager" ] || start_manager openbox --sm-disable
}

# True when the game's window is WIDTHxHEIGHT; else says what it is.
window_is() {
  local size
  size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
  [ "$size" = "$1" ] && return 0
  echo "it is ${size:-not known}" >&2
  return 1
}

# Waits until the game's window is WIDTHxHEIGHT.
wait_for_size() { wait_until 50 "the window to be $1" window_is "$1"; }

# Starts the game with the given flags, its window resized to WIDTH x HEIGHT at the top left.
start_sized_game() {
  local width=$1 height=$2
  shift 2
  start_game "$@"
  xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"
  wait_for_size "${width}x${height}"
  xdotool mousemove --window "$window" 40 40  # the window moved from under the pointer
}

stop_game() {
  xdotool key 4
  end_farewell
  wait_for_end "the game did not end after '4'"
  rm -f "$work/game/scores.dat"
}

# Waits until the window of SPACE (WxH) shows the runner's screen for `tokens` as RULE places and
# scales it, and the picture is PLACE (WxH+X+Y, what the rule must give). With VANTORISK_SHOTS set
# to a folder, the window's screenshot is kept there as scaled-NAME-window.png.
expect_picture() {
  local tokens=$1 space=$2 rule=$3 place=$4 name=$5
  rm -rf "$work/expected-step" && mkdir "$work/expected-step"
  "$replay" --data-dir "$work/expected-step" --screenshot "$work/expected.png" $tokens >/dev/null
  local got
  got=$("$scale_screen" "$work/expected.png" "${space%x*}" "${space#*x}" "$rule" "$work/picture.png")
  [ "$got" = "$place" ] || fail "in $space the rule '$rule' places the picture at $got, not $place"
  local size width height left top
  size=$(identify -format '%wx%h' "$work/expected.png")
  IFS='x+' read -r width height left top <<<"$place"
  local box="$left,$top $((left + width - 1)),$((top + height - 1))"
  # The screen's pixels whose 3 x 3 neighbourhood is one colour, white in uniform.png; the expected
  # screen with every other pixel black.
  convert "$work/expected.png" \( +clone -morphology Erode Square:1 \) \( -clone 0 -morphology Dilate Square:1 \) \
    -delete 0 -compose difference -composite -colorspace gray -threshold 0 -negate "$work/uniform.png"
  convert "$work/expected.png" "$work/uniform.png" -compose multiply -composite "$work/expected-uniform.png"
  # What the last compared capture showed, and how many captures were compared or failed, so that a
  # failure tells a window that never showed the picture from captures that could not be taken.
  local why="no capture could be taken" compared=0 failed=0 since=$SECONDS
  rm -f "$work/compared.png"
  for _ in $(seq 50); do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended after '$tokens' in $space, before its window showed the runner's screen"
    if ! capture_window "$work/window.png"; then
      failed=$((failed + 1))
    else
      compared=$((compared + 1))
      local outside inside uniform
      # Outside: the window with the picture painted over in black has no other colour.
      outside=$(convert "$work/window.png" -fill black -draw "rectangle $box" -format '%[fx:maxima]' info:)
      # Inside: the window's picture is the scaled screen, pixel for pixel.
      convert "$work/window.png" -crop "$place" +repage "$work/cut.png"
      inside=$(compare -metric AE "$work/picture.png" "$work/cut.png" null: 2>&1 || true)
      # And on its own: sampled back at each screen pixel's middle, it keeps the uniform pixels' colours.
      convert "$work/cut.png" -sample "$size!" "$work/uniform.png" -compose multiply -composite "$work/actual-uniform.png"
      uniform=$(compare -metric AE "$work/expected-uniform.png" "$work/actual-uniform.png" null: 2>&1 || true)
      if [ "$outside" = "0" ] && [ "$inside" = "0" ] && [ "$uniform" = "0" ]; then
        [ -n "${VANTORISK_SHOTS:-}" ] && cp "$work/window.png" "$VANTORISK_SHOTS/scaled-$name-window.png"
        return 0
      fi
      why="$inside pixels of the picture differ from the screen scaled by '$rule', $uniform screen pixels among"
      why+=" one colour lost it, the brightest pixel outside is $outside"
      mv "$work/window.png" "$work/compared.png"
    fi
    sleep 0.1
  done
  cp "$work/expected.png" "$PWD/scaled-$name-expected.png"
  cp "$work/picture.png" "$PWD/scaled-$name-picture.png"
  cp "$work/compared.png" "$PWD/scaled-$name-window.png" 2>/dev/null || true
  local failures=""
  [ "$failed" -eq 0 ] || failures=", $failed failed ($(head -c 300 "$work/capture.log" | tr '\n' ' '))"
  fail "after '$tokens' in $space the window is not the runner's screen as '$rule' gives it at $place, black" \
    "around it, in $compared captures compared over $((SECONDS - since)) s$failures; in the last one: $why" \
    "(see $PWD/scaled-$name-{expected,picture,window}.png)"
}

start_screen 1920x1080

# A window as large as the full-HD screen: twice 640 x 480 fills only 89 % of its height, so the
# picture fills the height at 4:3 instead, blown up twice and blended the last eighth.
start_sized_game 1920 1080
xdotool key x
expect_picture "x" 1920x1080 sharp 1440x1080+240+0 full-menu
xdotool key 1 Escape A n
expect_picture "x 1 Esc A n" 1920x1080 sharp 1440x1080+240+0 full-name
xdotool key Return
expect_picture "x 1 Esc A n Enter" 1920x1080 sharp 1440x1080+240+0 full-saved
stop_game

# 900 x 700: once is 71 % of the width, so the picture fills it, 900 x 675.
start_sized_game 900 700
xdotool key x
expect_picture "x" 900x700 sharp 900x675+0+12 window-900-menu
xdotool key 2
expect_picture "x 2" 900x700 sharp 900x675+0+12 window-900-scores
stop_game

# 1400 x 1100: twice is 91 % of the width, so whole pixels, off centre by the odd pixels.
start_sized_game 1400 1100
xdotool key x 5
expect_picture "x 5" 1400x1100 sharp 1280x960+60+70 window-1400-menu
stop_game

# --integer: whole multiples only, black bars where they leave room.
start_sized_game 1920 1080 --integer
xdotool key x
expect_picture "x" 1920x1080 integer 1280x960+320+60 integer-menu
stop_game
start_sized_game 900 700 --integer
xdotool key x
expect_picture "x" 900x700 integer 640x480+130+110 integer-900-menu
stop_game

# --smooth: always the whole 4:3 space, even where twice fills 91 %.
start_sized_game 1400 1100 --smooth
xdotool key x
expect_picture "x" 1400x1100 smooth 1400x1050+0+25 smooth-1400-menu
stop_game

# Fullscreen, as a window manager makes it: full HD and a 1366 x 768 laptop (once is 62 % of its height).
for screen in 1920x1080:1440x1080+240+0 1366x768:1024x768+171+0; do
  size=${screen%%:*} place=${screen#*:}
  start_screen "$size" manager
  start_game --fullscreen
  wait_for_size "$size"
  xdotool key x
  expect_picture "x" "$size" sharp "$place" "fullscreen-$size-menu"
  stop_game
done
echo "scaled window test: the fit rule in windows and fullscreen, --integer and --smooth, partial updates, all as the runner's screen scaled"
