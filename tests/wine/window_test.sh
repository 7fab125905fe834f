#!/usr/bin/env bash
# The Windows game under Wine in a window under Xvfb, played by keys (xdotool) through a game with a save and the
# list: each screen compared pixel for pixel with the Linux runner's after the same keys, the farewell on standard
# output, the score file byte for byte the runner's; then Ctrl+C and Ctrl+Break break, a game without standard
# output ends quietly, and closing the window ends the run.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: window_test.sh PATH/TO/vantorisk.exe PATH/TO/vantorisk-replay
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
replay=$(realpath "$2")

# The runner's tokens for the keys of each step; after them the window shows what the runner shows.
steps=(
  "x"            # the title ends: the menu
  "1"            # a game: the first board's first turn
  "Left"
  "Down"
  "Left"
  "Esc"          # the game ends: the name prompt
  "A n n Enter"  # saved; back at the menu
  "2"            # the list with Ann's record
  "x"            # the menu again
)
final="4"

begin_test "windows window test"
need_tools "xvfb, xdotool, imagemagick, wine" Xvfb xdotool import compare wine
. "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
use_wine_prefix
on_cleanup() { end_wine; }
started=$(date +%s%N)

start_xvfb 1280x1024
# Wine starts a windowed program more slowly than Linux does, the more so on a loaded machine.
window_wait=300
mkdir -p "$work/game" "$work/expected"
# The game's own data folder: %APPDATA%\vantorisk in the prefix, with no --data-dir.
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
unix_appdata=$(winepath -u "$appdata" 2>/dev/null)
[ -n "$unix_appdata" ] || fail "no %APPDATA% in the Wine prefix"
rm -rf "$unix_appdata/vantorisk"
# The game's stdout goes to $work/stdout, or nowhere at all (closed) with no_stdout=1.
no_stdout=0
launch_game() {
  cd "$work/game"
  if [ "$no_stdout" = 1 ]; then exec wine "$game" "$@" >&- 2>"$work/stderr"; fi
  exec wine "$game" "$@" >"$work/stdout" 2>"$work/stderr"
}

load_key_names "$replay"

# The pictures of a mismatch and its message name the Windows window; Wine's window is given longer.
screen_name=windows-window
screen_words="the Windows window"
screen_tries=150

start_game
play_steps "${steps[@]}"
type_keys "$final"
tokens="$tokens $final"
expect_screen "$tokens" "farewell"
wait_for_exit "the game did not end after '$final'"
printf '%s\n' "Thank you for playing my game!!!" " A game by the Vantorisk II team" >"$work/farewell.txt"
cmp -s "$work/farewell.txt" "$work/stdout" || fail "the farewell lines are not on stdout; it had: $(od -c "$work/stdout" | head)"

# The score file in %APPDATA%\vantorisk: byte for byte what the runner leaves after the same keys.
"$replay" --data-dir "$work/expected" $tokens >/dev/null
[ -f "$unix_appdata/vantorisk/scores.dat" ] || fail "the game left no scores.dat in %APPDATA%\\vantorisk"
cmp "$work/expected/scores.dat" "$unix_appdata/vantorisk/scores.dat" || fail "the score files differ"

# Ctrl+C at the name prompt breaks, as on Linux: the break's screen, and the key after it ends the run with the
# report on stderr; nothing is saved.
start_game
type_keys "x 1 Esc A"
expect_screen "x 1 Esc A" "prompt"
xdotool key ctrl+c
expect_screen "x 1 Esc A Ctrl+C" "break"
xdotool key x
wait_for_exit "the game did not end after the key that follows Ctrl+C" "*Break*"
# Ctrl+Break too. Wine hands the game X's Pause with Ctrl as Ctrl+NumLock, so the test gives the PC's other
# Ctrl+Break, Ctrl+ScrollLock, which Wine delivers twice (the second press is the key after the break).
start_game
type_keys "x 1 Esc A"
expect_screen "x 1 Esc A" "prompt-again"
xdotool key ctrl+Scroll_Lock
for _ in $(seq 10); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game_pid" 2>/dev/null && xdotool key x
wait_for_exit "the game did not end after Ctrl+Break" "*Break*"
cmp "$work/expected/scores.dat" "$unix_appdata/vantorisk/scores.dat" || fail "a break changed the score file"

# Without any standard output the farewell is simply not written: no error, status 0.
no_stdout=1
start_game
type_keys "x"
expect_screen "x" "menu-without-stdout"
type_keys "4"
end_farewell
wait_for_exit "the game without a standard output did not end after the farewell"
no_stdout=0

# Closing the window ends the run at once, status 0, nothing on stderr; the record typed so far is not saved.
start_game
type_keys "x 1 Esc A"
expect_screen "x 1 Esc A" "closing"
xdotool key alt+F4
wait_for_exit "closing the window did not end the run"
cmp "$work/expected/scores.dat" "$unix_appdata/vantorisk/scores.dat" || fail "closing the window changed the score file"
echo "windows window test: ${#steps[@]} screens, the farewell and the list matched the runner; the score file, Ctrl+C, Ctrl+Break and closing the window too"
report_time "windows window test: $(( ($(date +%s%N) - started) / 1000000 )) ms in all"
