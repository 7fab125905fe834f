# A virtual X display of the test's own, for the scripts that run the real window (sourced by them).
# start_xvfb WxH starts Xvfb on a free display number, exports DISPLAY and sets xvfb_pid. Needs $work
# (the script's temporary folder) and a fail function.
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
