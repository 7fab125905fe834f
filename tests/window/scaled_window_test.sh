#!/usr/bin/env bash
# The real game in windows larger than the picture: on a 1920 x 1080 screen resized to the whole
# screen and to 1400 x 1100, the picture is the runner's screen blown up by the largest whole factor,
# centred, every pixel outside it black; screens that change only a few rows (a name being typed)
# show the same. With --smooth the picture fills the height at 4:3 instead.
#
# Usage: scaled_window_test.sh PATH/TO/vantorisk PATH/TO/vantorisk-replay
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
replay=$(realpath "$2")

begin_test "scaled window test"
need_tools "xvfb, xdotool, imagemagick" Xvfb xdotool import convert compare

start_xvfb 1920x1080
export SDL_AUDIODRIVER=dummy
export VANTORISK_DATA_DIR="$work/game"
mkdir -p "$work/game"

launch_game() { cd "$work/game" && exec "$game" "$@" >/dev/null 2>"$work/stderr"; }

# Starts the game with the given flags, its window resized to WIDTH x HEIGHT at the top left.
start_sized_game() {
  local width=$1 height=$2
  shift 2
  start_game "$@"
  xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"
  for _ in $(seq 50); do
    [ "$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')" = "${width}x${height}" ] && break
    sleep 0.1
  done
  xdotool mousemove --window "$window" 40 40  # the window moved from under the pointer
}

stop_game() {
  xdotool key 4
  wait_for_end "the game did not end after '4'"
  rm -f "$work/game/scores.dat"
}

# Waits until the window shows the runner's screen for `tokens` as a picture of PICTURE (WxH+X+Y) in
# it: inside, each window pixel at the middle of a screen pixel is that pixel; outside, all black.
# `sharp` also wants every window pixel inside to be its screen pixel's colour exactly.
expect_picture() {
  local tokens=$1 picture=$2 name=$3 sharp=$4
  rm -rf "$work/expected-step" && mkdir "$work/expected-step"
  "$replay" --data-dir "$work/expected-step" --screenshot "$work/expected.png" $tokens >/dev/null
  local size width height left top
  size=$(identify -format '%wx%h' "$work/expected.png")
  IFS='x+' read -r width height left top <<<"$picture"
  local box="$left,$top $((left + width - 1)),$((top + height - 1))"
  for _ in $(seq 50); do
    import -window "$window" "$work/window.png" 2>/dev/null || true
    if [ -s "$work/window.png" ]; then
      # Outside: the window with the picture painted over in black has no other colour.
      local outside inside
      outside=$(convert "$work/window.png" -fill black -draw "rectangle $box" -format '%[fx:maxima]' info:)
      # Inside: the picture cut out and sampled back to the screen's size.
      convert "$work/window.png" -crop "$picture" +repage "$work/cut.png"
      convert "$work/cut.png" -sample "$size!" "$work/actual.png"
      inside=$(compare -metric AE "$work/expected.png" "$work/actual.png" null: 2>&1 || true)
      if [ "$outside" = "0" ] && [ "$inside" = "0" ]; then
        [ "$sharp" != sharp ] && return 0
        # Sharp: every window pixel is its screen pixel's colour.
        convert "$work/expected.png" -sample "${width}x${height}!" "$work/blown.png"
        [ "$(compare -metric AE "$work/blown.png" "$work/cut.png" null: 2>&1 || true)" = "0" ] && return 0
      fi
    fi
    sleep 0.1
  done
  cp "$work/expected.png" "$PWD/scaled-$name-expected.png"
  cp "$work/window.png" "$PWD/scaled-$name-window.png" 2>/dev/null || true
  fail "after '$tokens' the window is not the runner's screen as a $sharp picture at $picture," \
    "black around it (see $PWD/scaled-$name-{expected,window}.png)"
}

# The whole screen: twice 640 x 480, 320 and 60 pixels of black on either side.
start_sized_game 1920 1080
xdotool key x
expect_picture "x" 1280x960+320+60 full-menu sharp
xdotool key 1 Escape A n
expect_picture "x 1 Esc A n" 1280x960+320+60 full-name sharp
xdotool key Return
expect_picture "x 1 Esc A n Enter" 1280x960+320+60 full-saved sharp
stop_game

# 1400 x 1100: still twice, off centre by the odd pixels.
start_sized_game 1400 1100
xdotool key x 5
expect_picture "x 5" 1280x960+60+70 window-menu sharp
stop_game

# --smooth: the largest 4:3, 1440 x 1080, blended between the rows and columns it falls between.
start_sized_game 1920 1080 --smooth
xdotool key x
expect_picture "x" 1440x1080+240+0 smooth-menu blended
stop_game
echo "scaled window test: whole factors centred in black, partial updates and --smooth all match the runner"
