#!/usr/bin/env bash
# The line input's cursor in a real window under Xvfb: at the name prompt an underline blinks in the
# cell where the next character goes, lit and dark in turn, steady while keys come; the rest of the
# window is the runner's screen, and the runner's screenshot has no cursor; at the menu nothing blinks.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: cursor_test.sh PATH/TO/vantorisk PATH/TO/vantorisk-replay
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
replay=$(realpath "$2")
begin_test "cursor test"
need_tools "xvfb, xdotool, imagemagick, strace" Xvfb xdotool import compare convert strace

start_xvfb 1280x1024
export SDL_AUDIODRIVER=dummy
mkdir "$work/data" "$work/replayed"
launch_game() { exec "$game" --scale 1 --data-dir "$work/data" "$@" >/dev/null 2>"$work/stderr"; }

# The runner's screen for these tokens, as $work/NAME.png.
runner_screen() {
  rm -f "$work/replayed/scores.dat"
  "$replay" --data-dir "$work/replayed" --screenshot "$work/$1.png" "${@:2}" >/dev/null ||
    fail "the runner could not show '${*:2}'"
}

# Captures the window COUNT times, PAUSE seconds apart, each as $work/shot-N.png (none for a capture
# that failed).
captures() {
  local i
  rm -f "$work"/shot-*.png
  for i in $(seq "$1"); do
    capture_window "$work/shot-$i.png" || true
    sleep "$2"
  done
}

# How a capture differs from the runner's screen: "dark" (not at all), "lit" (by the underline in
# its cell), or "other".
kind_of() {
  if [ "$(compare -metric AE "$work/prompt.png" "$1" null: 2>&1)" = 0 ]; then echo dark
  elif [ "$(compare -metric AE "$work/prompt-lit.png" "$1" null: 2>&1)" = 0 ]; then echo lit
  else echo other; fi
}

# "What is your name?" and "Ab" typed: the next character goes to row 1, column 21, whose 8 x 16 cell
# has its underline on pixel rows 13 and 14 (x 160 to 167).
runner_screen prompt x 1 Esc A b
convert "$work/prompt.png" -crop 8x2+160+13 -format '%[fx:maxima]' info: | grep -qx 0 ||
  fail "the runner's screenshot shows something in the cursor's cell"
convert "$work/prompt.png" -fill white -draw 'rectangle 160,13 167,14' "$work/prompt-lit.png"
"$replay" --help | grep -qi "no text cursor" || fail "the runner's --help does not say its screenshots have no cursor"

start_game
xdotool key x
sleep 0.5
xdotool key 1
sleep 1
xdotool key Escape
sleep 0.5
xdotool key --delay 100 A b
sleep 0.3

# Blinking: about 0.27 s lit, 0.27 s dark; 16 captures over more than a second, and more (up to half a
# minute) until both were seen however the captures fall, see both and nothing else.
rm -f "$work"/shot-*.png
lit=0 dark=0 taken=0 since=$SECONDS
while [ "$taken" -lt 16 ] || { [ $((lit * dark)) -eq 0 ] && [ $((SECONDS - since)) -lt 30 ]; }; do
  taken=$((taken + 1))
  shot=$work/shot-$taken.png
  capture_window "$shot" || continue
  kind=$(kind_of "$shot")
  case $kind in
    lit) lit=$((lit + 1)) ;;
    dark) dark=$((dark + 1)) ;;
    *) cp "$shot" "$PWD/cursor-actual.png"; cp "$work/prompt-lit.png" "$PWD/cursor-expected.png"
       fail "at the prompt the window is neither the runner's screen nor that with the cursor lit (see $PWD/cursor-{expected,actual}.png)" ;;
  esac
  sleep 0.05
done
[ "$lit" -gt 0 ] && [ "$dark" -gt 0 ] || fail "the cursor did not blink: $lit captures lit, $dark dark"

# Each change of the blink costs one sleep and the few calls that send it: in 3 s (at most 12 changes)
# strace sees no more sleeps than changes and at most 8 calls a change (reading the events at every
# change made about 30).
timeout -s INT 3 strace -f -p "$game_pid" -o "$work/calls" 2>"$work/strace.log" || true
[ -s "$work/calls" ] || fail "strace traced nothing: $(cat "$work/strace.log")"
grep -v -e 'restart_syscall(<... resuming' -e '<detached ...>' -e 'resumed>' "$work/calls" >"$work/made" || true
sleeps=$(grep -cE '(poll\(.*, [1-9][0-9]*\) += 0 \(Timeout\)|nanosleep\()' "$work/made" || true)
calls=$(wc -l <"$work/made")
[ "$sleeps" -le 12 ] || fail "at the prompt the game slept $sleeps times in 3 s, more than the cursor's 12 changes: $(head -12 "$work/made")"
[ "$calls" -le 96 ] || fail "at the prompt the game made $calls system calls in 3 s, more than 8 for each of the cursor's 12 changes: $(head -30 "$work/made")"

# Keys that come faster than the blink keep it lit: Shift alone does nothing at the prompt (a press
# without a key, which the line input never reads), first alone, then with Left, which it reads and
# passes over. The keys go on until the captures are done, each noted with the moments before and after
# it was sent; a capture counts only when at no moment from its start to its end the last key known to
# be sent was more than 0.15 s old (the cursor stays lit 0.27 s after a key), so keys or captures slowed
# by a busy machine leave a capture out instead of judging a cursor that rightly went dark.
key_loop() {
  local from key=shift
  while [ ! -e "$work/keys-done" ]; do
    from=$EPOCHREALTIME
    xdotool key "$key"
    echo "$from $EPOCHREALTIME" >>"$work/key-times"
    if [ -e "$work/keys-with-left" ] && [ "$key" = shift ]; then key=Left; else key=shift; fi
    sleep 0.05
  done
}
# True when keys kept coming through the capture from $1 to $2.
keys_kept_coming() {
  awk -v from="$1" -v to="$2" -v gap=0.15 '
    # A line holds the moments before ($1) and after ($2) its key was sent: by a moment t the keys sent
    # are those with $2 <= t, the last of them dated (at the earliest) by its $1.
    function check(t) { if (last == "" || t - last > gap) bad = 1 }
    $2 <= from { last = $1; next }
    $2 <= to { if (!seen++) check(from); check($2); last = $1 }
    END { if (!seen) check(from); check(to); exit bad }' "$work/key-times"
}
rm -f "$work"/shot-*.png "$work/keys-done" "$work/keys-with-left"
: >"$work/key-times"
key_loop &
keys_pid=$!
sleep 0.2
counted=() taken=0 since=$SECONDS
while [ ${#counted[@]} -lt 14 ] && [ $((SECONDS - since)) -lt 30 ]; do
  [ ${#counted[@]} -lt 7 ] || touch "$work/keys-with-left"
  taken=$((taken + 1))
  from=$EPOCHREALTIME
  capture_window "$work/shot-$taken.png" || continue
  keys_kept_coming "$from" "$EPOCHREALTIME" && counted+=("$work/shot-$taken.png")
  sleep 0.05
done
touch "$work/keys-done"
wait "$keys_pid"
[ ${#counted[@]} -ge 14 ] || fail "only ${#counted[@]} of $taken captures were taken while keys came at most 0.15 s apart"
for shot in "${counted[@]}"; do
  [ "$(kind_of "$shot")" = lit ] || fail "the cursor went dark while keys came ($(basename "$shot"))"
done

# The name saved, back at the menu: no cursor and no blinking.
xdotool key Return
runner_screen menu x 1 Esc A b Enter
cp "$work/menu.png" "$work/expected.png"
window_shows_expected 30 || fail "the window does not show the menu after the name"
captures 8 0.08
for shot in "$work"/shot-*.png; do
  [ "$(compare -metric AE "$work/menu.png" "$shot" null: 2>&1)" = 0 ] || fail "at the menu the window changed by itself"
done
xdotool key 4
end_farewell
wait_for_exit "the game did not end at menu key 4"
echo "$test_name: $lit captures lit and $dark dark at the prompt ($calls system calls and $sleeps sleeps in 3 s), steady in the ${#counted[@]} of $taken captures taken while keys came, none at the menu"
