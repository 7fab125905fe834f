#!/usr/bin/env bash
# tools/quiet-build and the scripts' JOBS: one progress line from Make's and Ninja's percentages (redrawn
# in place on a terminal, a plain line each otherwise), the output shown only on a failure, with its
# status; a JOBS that is not a whole number refused before anything is built.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: quiet_build_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
quiet=$source_dir/tools/quiet-build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "quiet build test: $*" >&2; exit 1; }

# A build that prints Make's lines, a warning, and exits with its first argument.
cat >"$work/make.sh" <<'SCRIPT'
echo "-- Configuring done"; echo "[  5%] Building CXX object a.o"; echo "[  5%] Building CXX object b.o"
echo "a.cpp:3: warning: something"; echo "[ 57%] Building CXX object c.o"; echo "[100%] Linking vantorisk"; exit "$1"
SCRIPT
printf 'echo "[1/4] a"; echo "[2/4] b"; echo "[4/4] link"\n' >"$work/ninja.sh"

status=0
"$quiet" "$work/log" "Building" bash "$work/make.sh" 0 >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "a build that succeeded gave status $status"
[ ! -s "$work/out" ] || fail "a build that succeeded printed on stdout: $(cat "$work/out")"
[ "$(cat "$work/err")" = "$(printf 'Building: 0%%\nBuilding: 5%%\nBuilding: 57%%\nBuilding: 100%%')" ] ||
  fail "the progress lines of a Make build are not one per percentage: $(cat "$work/err")"
grep -q "warning: something" "$work/log" || fail "the log does not hold the build's output"

"$quiet" "$work/log" "Building" bash "$work/ninja.sh" 2>"$work/err"
[ "$(cat "$work/err")" = "$(printf 'Building: 0%%\nBuilding: 25%%\nBuilding: 50%%\nBuilding: 100%%')" ] ||
  fail "the progress lines of a Ninja build are wrong: $(cat "$work/err")"

status=0
"$quiet" "$work/log" "Building" bash "$work/make.sh" 3 2>"$work/err" || status=$?
[ "$status" -eq 3 ] || fail "a build that failed with status 3 gave status $status"
grep -q "Building failed (status 3)" "$work/err" || fail "a failed build does not say so: $(cat "$work/err")"
grep -q "a.cpp:3: warning: something" "$work/err" || fail "a failed build does not show its output"

# On a terminal: one line, each percentage drawn over the last with a carriage return.
if command -v script >/dev/null; then
  script -qec "'$quiet' '$work/log' Building bash '$work/make.sh' 0" /dev/null >"$work/tty" </dev/null
  lines=$(tr -d '\r' <"$work/tty" | grep -c .)
  [ "$lines" -eq 1 ] || fail "on a terminal the progress took $lines lines, not one: $(od -c "$work/tty" | head)"
  grep -q $'\rBuilding:  57%' "$work/tty" || fail "on a terminal a percentage is not redrawn in place"
fi

for script in play.sh test.sh; do
  status=0
  JOBS=many "$source_dir/$script" >"$work/out" 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "$script with JOBS=many gave status $status, not 2"
  grep -qx "$script: JOBS must be a whole number from 1 up, not 'many'" "$work/out" || fail "$script: $(cat "$work/out")"
done
echo "quiet build test: passed"
