# What the Wine tests share (sourced by them): the one Wine prefix of the run, made by wine_prefix.sh, and
# running a Windows program in it.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# The prefix's folder is named in the file $VANTORISK_WINE_STATE (set by CTest) or in $WINEPREFIX.
export WINEDEBUG=-all
# Wine keeps its server's socket under the user's home; as root in CI HOME may be unset.
export HOME=${HOME:-/root}

# Wine keeps its server's folder in TMPDIR (and the folder's name in the prefix), and leaves it there when the
# server ends: each prefix has a TMPDIR of its own inside it, so that the folder goes with the prefix.
wine_tmpdir() {
  export TMPDIR=$WINEPREFIX/tmp
  mkdir -p "$TMPDIR"
}

# wine_server_ends SECONDS WHEN: waits until the prefix's Wine server has ended; fails naming the wait and
# the programs still running when it has not within SECONDS.
wine_server_ends() {
  local status=0
  timeout "$1" wineserver -w 2>/dev/null || status=$?
  [ "$status" -ne 124 ] || fail "the Wine server of $WINEPREFIX did not end within $1 s $2; Wine's programs running here:" \
    "$(pgrep -a -f 'wineserver|\.exe' | head -c 600 | tr '\n' ';')"
  return 0
}

use_wine_prefix() {
  if [ -z "${WINEPREFIX:-}" ]; then
    [ -s "${VANTORISK_WINE_STATE:-}" ] || fail "no Wine prefix: run the windows.WinePrefix test first (ctest -R windows)"
    WINEPREFIX=$(cat "$VANTORISK_WINE_STATE")
  fi
  [ -d "$WINEPREFIX/drive_c" ] || fail "the Wine prefix $WINEPREFIX is not made"
  export WINEPREFIX
  wine_tmpdir
  # A server left by the test before keeps that test's desktop process, and with it its display (none, for
  # the runner's tests): a window would then never appear. Each test starts its own.
  wineserver -k 2>/dev/null || true
  wine_server_ends 30 "after it was told to end"
  # The server stays up through the test's pauses (by default it shuts down 3 s after the last program
  # ends, and a program starting just then in a busy run could fail without a word); end_wine ends it.
  wineserver -p60 </dev/null >/dev/null 2>&1 || true
  wine_started=1
}

# Ends the test's Wine server and the programs Wine keeps beside it, which hold the test's output open;
# nothing when the test never reached its prefix (another prefix's server is not the test's to end).
end_wine() { [ -z "${wine_started:-}" ] || wineserver -k 2>/dev/null || true; }

# Says how long something took, on stdout and in the run's timings file beside the prefix's state file, which
# ./test.sh prints after the suite (CTest shows a passing test's output only when asked).
report_time() {
  echo "$1"
  [ -n "${VANTORISK_WINE_STATE:-}" ] && echo "$1" >>"$VANTORISK_WINE_STATE.times"
  return 0
}

# The Windows name of a Unix path (Wine's drive Z: is the root).
windows_path() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
