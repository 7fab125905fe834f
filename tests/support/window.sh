# What the scripts that play the real game in a window under Xvfb share (sourced by them): a temporary
# folder cleaned up at the end, fail, the tools check, the X keys of the runner's tokens, starting the game
# until its window is up, comparing the window with a picture, and the game's end. Every wait fails naming
# what it waited for (wait_until, in xvfb.sh).
# SPDX-License-Identifier: GPL-2.0-or-later
#
# A script calls begin_test "NAME test" first, then defines launch_game, the one command that runs the
# game with start_game's arguments (it may cd and exec, it runs in a subshell of its own), sending the
# game's stderr to $work/stderr. It may define on_fail (more to print when it fails) and on_cleanup
# (run first when it exits).
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
. "$(dirname "${BASH_SOURCE[0]}")/shown.sh"

# Sets test_name (the prefix of every message) and work, and cleans up at the end whatever happens.
begin_test() {
  test_name=$1
  work=$(mktemp -d)
  trap cleanup EXIT
  # The game's kept settings stay in the test's folder; each game starts without any unless the script
  # sets keep_settings.
  export XDG_CONFIG_HOME="$work/config"
}

# Only the script's own jobs that still run: a pid kept in a list after its process was waited for
# may since have been given to some other program.
stop_jobs() {
  local pid
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  return 0
}

# lane NAME COMMAND...: runs COMMAND in a subshell beside what follows, in a work folder of its own
# ($work/NAME), and ends what it started (a window manager too) however it ends; its pid and NAME go on
# lane_pids and lane_names for the script to wait for.
lane_pids=() lane_names=()
lane() {
  local folder=$1  # (not "name": a script's own variable of that name is seen in the lane)
  shift
  mkdir -p "$work/$folder"
  (
    work=$work/$folder
    manager_pid=""
    trap 'stop_manager; stop_jobs' EXIT
    trap 'exit 1' TERM
    "$@"
  ) &
  lane_pids+=($!)
  lane_names+=("$folder")
}

cleanup() {
  # A step that fails here must neither stop the cleanup nor change the script's exit status.
  set +e
  if declare -F on_cleanup >/dev/null; then on_cleanup; fi
  stop_jobs
  rm -rf "$work"
}

fail() {
  echo "$test_name: $*" >&2
  [ -s "$work/stderr" ] && { echo "--- the game's stderr:" >&2; cat "$work/stderr" >&2; }
  if declare -F on_fail >/dev/null; then on_fail || true; fi
  exit 1
}

# need_tools "PACKAGES" TOOL...: fails naming the first tool that is missing and the packages to install.
need_tools() {
  local packages=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing${packages:+ (install $packages)}"
  done
}

# load_key_names PATH/TO/vantorisk-replay reads the runner's one table of key names (--key-names: NAME
# X11 WEB); then keysym TOKEN prints the X key xdotool types for a runner token ("Ctrl+Left": ctrl+Left).
load_key_names() {
  declare -gA x11_keys=()
  local name x11
  while IFS=$'\t' read -r name x11 _; do x11_keys[${name,,}]=$x11; done < <("$1" --key-names)
  [ ${#x11_keys[@]} -gt 0 ] || fail "$1 --key-names listed no keys"
}

keysym() {
  case "$1" in
    Ctrl+* | Alt+* | Shift+*)
      local rest=${1#*+}
      [[ $rest == [A-Za-z] ]] && rest=${rest,,}  # the letter's key, not the shifted letter
      echo "$(echo "${1%%+*}" | tr 'A-Z' 'a-z')+$(keysym "$rest")"
      ;;
    [A-Za-z0-9]) echo "$1" ;;
    *)
      local x11=${x11_keys[${1,,}]:-}
      [ -n "$x11" ] || fail "no key named '$1' in vantorisk-replay --key-names"
      echo "$x11"
      ;;
  esac
}

# Starts the game through launch_game with these arguments and waits up to ten seconds (window_wait
# tenths, when set) for its visible window; sets game_pid and window. A window manager must have taken
# the screen first (start_manager): a window mapped while it starts can be left unmapped for ever.
start_game() {
  # Emptied first: launch_game opens the file only once its subshell runs, and a fail before that
  # must not show the last run's stderr.
  : >"$work/stderr"
  [ -n "${keep_settings:-}" ] || rm -rf "$XDG_CONFIG_HOME"
  (launch_game "$@") &
  game_pid=$!
  local what=${*:+ ($*)}
  window=""
  for _ in $(seq "${window_wait:-100}"); do
    window=$(xdotool search --onlyvisible --name '^VANTORISK II( .*)?$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "the game$what ended before its window appeared"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window titled VANTORISK II appeared$what"
  # Without a window manager the key focus follows the pointer, so the pointer stays on the window.
  xdotool mousemove --window "$window" 40 40
  xdotool windowfocus "$window" 2>/dev/null || true
}

# Waits up to ten seconds for the game to end; fails with REASON while it still runs, and unless it
# ended with status 0.
wait_for_end() {
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "$1"
  local status=0
  wait "$game_pid" || status=$?
  [ "$status" -eq 0 ] || fail "the game exited with status $status"
  return 0
}

# wait_for_end REASON, and then the game's stderr must be empty, or exactly STDERR when that is given.
wait_for_exit() {
  wait_for_end "$1"
  if [ $# -ge 2 ]; then
    [ "$(cat "$work/stderr")" = "$2" ] || fail "the game wrote to stderr"
  else
    [ -s "$work/stderr" ] && fail "the game wrote to stderr"
  fi
  return 0
}

# Captures the window as PATH. False, with no PATH left and import's words in $work/capture.log, when
# the capture failed or hung (as when the window goes away under it, capture_timeout seconds, 10 unless
# set): an earlier capture is never judged in place of one that failed.
capture_window() {
  rm -f "$1"
  timeout "${capture_timeout:-10}" import -window "$window" "$1" 2>"$work/capture.log" && [ -s "$1" ] && return 0
  rm -f "$1"
  return 1
}

# Waits up to TRIES tenths of a second until the window, sampled back to the size of $work/expected.png,
# is that picture pixel for pixel; the last capture so sampled stays in $work/actual.png.
window_shows_expected() {
  local size
  size=$(identify -format '%wx%h' "$work/expected.png")
  for _ in $(seq "$1"); do
    if capture_window "$work/window.png" &&
       convert "$work/window.png" -sample "$size!" "$work/actual.png" &&
       [ "$(compare -metric AE "$work/expected.png" "$work/actual.png" null: 2>&1)" = "0" ]; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Types the tokens of $1 into the window; wait:S pauses S seconds, gap:* (the runner's own pause) types nothing.
type_keys() {
  local token
  for token in $1; do
    case "$token" in
      wait:*) sleep "${token#wait:}" ;;
      gap:*) ;;
      *) xdotool key "$(keysym "$token")" ;;
    esac
  done
}

# The window as expect_screen names it: the prefix of the pictures kept on a mismatch, its words in the message,
# and the tenths of a second it is given to show the screen.
screen_name=window
screen_words="the window"
screen_tries=100

# Waits until the window shows the runner's screen for `tokens` (played from a fresh data folder), scaled back to
# its own size; on a mismatch keeps both as $screen_name-NAME-{expected,actual}.png and fails.
expect_screen() {
  local tokens=$1 name=$2
  rm -rf "$work/expected-step" && mkdir "$work/expected-step"
  "$replay" --data-dir "$work/expected-step" --screenshot "$work/expected.png" $tokens >/dev/null
  window_shows_expected "$screen_tries" && return 0
  cp "$work/expected.png" "$PWD/$screen_name-$name-expected.png"
  cp "$work/actual.png" "$PWD/$screen_name-$name-actual.png" 2>/dev/null || true
  fail "after '$tokens' $screen_words differs from the runner (see $PWD/$screen_name-$name-{expected,actual}.png)"
}

# Types each step given and checks the window against the runner after each; $tokens ends as all of them.
play_steps() {
  local step number=0
  tokens=""
  for step in "$@"; do
    number=$((number + 1))
    type_keys "$step"
    tokens="$tokens $step"
    expect_screen "$tokens" "step$number"
  done
}

# After the menu's 4: presses x every tenth of a second, for up to five seconds, until the game has ended.
# A key pressed while the farewell is up ends its two seconds (one pressed before it does not), so the
# farewell is shown and the run ends as it does for a player who presses a key.
end_farewell() {
  for _ in $(seq 50); do
    kill -0 "$game_pid" 2>/dev/null || return 0
    xdotool key x 2>/dev/null || true
    sleep 0.1
  done
}

# Leaves the title (any key) and quits at menu key 4, which must end the run cleanly and quietly. The keys
# queue: the menu reads the 4 after the title has taken the x.
quit_from_title() {
  xdotool key x 4
  end_farewell
  wait_for_exit "the game did not end at menu key 4"
}
