# A virtual X display of the test's own, for the scripts that run the real window (sourced by them).
# start_xvfb WxH starts Xvfb on a free display number, exports DISPLAY and sets xvfb_pid; start_manager
# starts a window manager on it; wait_until waits for anything and fails naming it. Needs $work (the
# script's temporary folder) and a fail function.
# SPDX-License-Identifier: GPL-2.0-or-later
start_xvfb() {
  local attempt
  for attempt in 1 2 3 4 5; do
    : >"$work/display"
    # -noreset: without it the server resets when its last client leaves, and a game started in that
    # moment finds no display.
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -s "$work/display" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$work/display" ]; then
      export DISPLAY=":$(head -1 "$work/display")"
      return 0
    fi
    # Servers started at the same moment can reach for the same number, and the later one gives up:
    # another try finds the next free one.
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  done
  fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# wait_until TENTHS WHAT COMMAND...: runs COMMAND every tenth of a second until it succeeds; when it has
# not after TENTHS tries, fails with "waited S s for WHAT" and what COMMAND last wrote to stderr. A wait
# never runs out in silence: what comes after it would judge a screen that was never ready.
wait_until() {
  local tenths=$1 what=$2 since=$SECONDS try
  shift 2
  for ((try = 1; try <= tenths; try++)); do
    "$@" 2>"$work/wait.log" && return 0
    [ "$try" -eq "$tenths" ] || sleep 0.1
  done
  fail "waited $((SECONDS - since)) s ($tenths tries) for $what$(head -c 400 "$work/wait.log" | tr '\n' ' ' | sed 's/^./: &/')"
}

# True once a window manager has taken the screen (it names its own window on the root); while not, says
# on stderr whether it still runs, and its log.
manager_up() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
  local state="it runs"
  kill -0 "$manager_pid" 2>/dev/null || state="it has ended"
  echo "$state; its log: $(cat "$work/manager.log")" >&2
  return 1
}

# start_manager COMMAND...: starts the window manager COMMAND on the display (its output in
# $work/manager.log, its settings under $work/home), sets manager_pid and waits up to thirty seconds until
# it manages the screen; fails naming it when it does not.
start_manager() {
  manager_command=$*
  mkdir -p "$work/home"
  HOME="$work/home" "$@" >"$work/manager.log" 2>&1 &
  manager_pid=$!
  wait_until 300 "the window manager '$manager_command' to take the screen" manager_up
}

# Ends the window manager start_manager started, if any.
stop_manager() {
  [ -n "${manager_pid:-}" ] || return 0
  kill "$manager_pid" 2>/dev/null || true
  wait "$manager_pid" 2>/dev/null || true
  manager_pid=""
}
