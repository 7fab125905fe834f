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

# Ends the probe window manager_takes_windows mapped, if any.
stop_probe() {
  [ -n "${probe_pid:-}" ] || return 0
  kill "$probe_pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
  probe_pid=""
}

# True once the window manager takes a new window in: a manager names itself on the root before it has
# finished starting, and a window mapped in between can be left unmapped for ever. A probe window (xev's)
# is mapped and must be given WM_STATE, as the manager gives every window it manages; a probe not taken
# in within a second is closed and the next try maps another.
manager_takes_windows() {
  local id=""
  if [ -z "${probe_pid:-}" ]; then
    xev -name vantorisk-probe >"$work/probe.out" 2>&1 &
    probe_pid=$! probe_tries=0
  fi
  probe_tries=$((probe_tries + 1))
  id=$(sed -n 's/^Outer window is \(0x[0-9a-f]*\).*/\1/p' "$work/probe.out" 2>/dev/null)
  if [ -n "$id" ] && xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state'; then
    stop_probe
    return 0
  fi
  [ "$probe_tries" -lt 10 ] || stop_probe
  echo "no probe window was taken in${id:+ (the last, $id: $(xwininfo -id "$id" 2>&1 | grep -i 'map state'))}" >&2
  return 1
}

# start_manager COMMAND...: starts the window manager COMMAND on the display (its output in
# $work/manager.log, its settings under $work/home), sets manager_pid and waits up to thirty seconds until
# it manages the screen and then thirty more until it takes new windows in; fails naming it when it does not.
start_manager() {
  manager_command=$*
  mkdir -p "$work/home"
  HOME="$work/home" "$@" >"$work/manager.log" 2>&1 &
  manager_pid=$!
  wait_until 300 "the window manager '$manager_command' to take the screen" manager_up
  wait_until 300 "the window manager '$manager_command' to take a new window in" manager_takes_windows
}

# Ends the window manager start_manager started, if any.
stop_manager() {
  [ -n "${manager_pid:-}" ] || return 0
  kill "$manager_pid" 2>/dev/null || true
  wait "$manager_pid" 2>/dev/null || true
  manager_pid=""
}
