#!/usr/bin/env bash
# The real game in a real window under Xvfb: keys sent through the X server, each screen compared
# pixel for pixel with what the headless runner shows after the same keys, then the score file.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: window_test.sh PATH/TO/vantorisk PATH/TO/vantorisk-replay PATH/TO/stopped_clock.so [PATH/TO/held_wakeup.so]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
replay=$(realpath "$2")
stopped_clock=$(realpath "$3")
held_wakeup=${4:+$(realpath "$4")}

# Each step is the runner's tokens for the keys to type; after them the window must show what
# `vantorisk-replay --screenshot` shows for all the steps so far. Only steps whose screen does not
# depend on how long the player took belong here; "-" types the keys without comparing.
steps=(
  "x"            # the title ends; the first menu with its star field
  "5"            # not a menu key: the menu is rebuilt with new stars
  "1"            # a game: the first board's first turn
  "Left"         # a few moves
  "Ctrl+Left"    # 0,115, not an arrow: the walker stays where it is
  "Down"
  "Left"
  "Esc"          # the game ends: the name prompt
  "A n n Enter"  # the name, saved; back at the menu
  "Alt+3"        # Alt with a digit is 0,122, not "3": the menu is rebuilt and Ann's record stays
  "2"            # the score list with Ann's record
  "x"            # the key that ends the list
)
final="4"  # the farewell: shown in the window, then the run ends and the window closes

begin_test "window test"
need_tools "xvfb, xdotool, imagemagick" Xvfb xdotool import compare

# A display of its own.
start_xvfb 1280x1024
export SDL_AUDIODRIVER=dummy
export VANTORISK_DATA_DIR="$work/game"
mkdir -p "$work/game" "$work/expected"

# The game in its data folder, after any environment given (start_game's arguments); the farewell's
# lines are checked on its stdout.
launch_game() { cd "$work/game" && exec env "$@" "$game" >"$work/stdout" 2>"$work/stderr"; }

start_game

load_key_names "$replay"

play_steps "${steps[@]}"

sent=$(date +%s%N)
type_keys "$final"
tokens="$tokens $final"
expect_screen "$tokens" "farewell"
wait_for_exit "the game did not end after '$final'"
# The farewell stays up for the game's two-second wait (36 ticks, 1.98 s) when no key comes.
shown=$(( ($(date +%s%N) - sent) / 1000000 ))
[ "$shown" -ge 1900 ] || fail "the farewell was up for $shown ms, not two seconds"
printf '%s\n' "Thank you for playing my game!!!" " A game by the Vantorisk II team" >"$work/farewell.txt"
cmp -s "$work/farewell.txt" "$work/stdout" ||
  fail "the farewell lines are not on stdout; it had: $(cat "$work/stdout")"

# A key ends the farewell's two seconds sooner: with the game's clock stopped at the menu, the
# farewell's wait can only end by a key.
# (Preloaded ahead of a sanitizer's runtime, which only checks that it comes first.)
preload_env=(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
start_game LD_PRELOAD="$stopped_clock" STOPPED_CLOCK_FILE="$work/clock-stopped" "${preload_env[@]}"
type_keys "x"
expect_screen "x" "menu"
: >"$work/clock-stopped"
type_keys "4"
expect_screen "x 4" "farewell-again"
type_keys "x"
wait_for_exit "a key did not end the farewell's wait"

# The key that ends the farewell wakes SDL's wait, which sends its window an event over a second X
# connection; held back until that connection closes, it reaches a window already gone, and the X
# error that answers it must not change the run's clean end.
if [ -n "$held_wakeup" ]; then
  start_game LD_PRELOAD="$held_wakeup" "${preload_env[@]}"
  type_keys "x 4"
  expect_screen "x 4" "farewell-held-wakeup"
  type_keys "x"
  wait_for_exit "the game did not end after the farewell with its wake-up held back"
fi

# The score file: byte for byte what the runner leaves after the same keys.
"$replay" --data-dir "$work/expected" $tokens >/dev/null
[ -e "$work/game/scores.dat" ] || fail "the game left no scores.dat in VANTORISK_DATA_DIR"
cmp "$work/expected/scores.dat" "$work/game/scores.dat" || fail "the score files differ"

# SIGINT at the menu ends the run at once, as closing the window does: status 0, nothing written.
# (A game started with SIGINT ignored, as a background job of a script may be, keeps it ignored;
# SIGTERM then stands in.)
start_game
type_keys "x"
expect_screen "x" "interrupt"
signal=INT
ignored=$(awk '/^SigIgn:/ {print $2}' "/proc/$game_pid/status")
(( (16#$ignored >> 1) & 1 )) && signal=TERM
kill -"$signal" "$game_pid"
wait_for_exit "SIG$signal did not end the run"

# No display at all: a clear message, no window, status 1.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$game" >/dev/null 2>"$work/stderr" || status=$?
[ "$status" -eq 1 ] || fail "without a display the game exited with status $status, not 1"
grep -qx "Device unavailable" "$work/stderr" || fail "without a display the game did not say 'Device unavailable'"
echo "window test: ${#steps[@]} screens and the farewell matched; farewell and SIGINT ended with status 0, no display with 1"
