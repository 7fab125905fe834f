#!/usr/bin/env bash
# tools/stage-guard: a stage that leaves a process running or a file in its TMPDIR fails, each named, and the
# process is ended; a clean stage passes with its own status; a server that ends by itself in the grace is no fault.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: stage_guard_test.sh PATH/TO/tools/stage-guard
set -euo pipefail
guard=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "stage-guard test: $*" >&2
  exit 1
}
export VANTORISK_STAGE_GRACE=1 TMPDIR=$work

status=0
"$guard" clean bash -c 'mktemp -d >/dev/null && rm -rf "$TMPDIR"/*; exit 3' 2>"$work/err" || status=$?
[ "$status" -eq 3 ] || fail "a clean stage's status 3 came back as $status: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "a clean stage was reported: $(cat "$work/err")"

# A server that detaches itself (a new session, its parent gone) and a folder left in TMPDIR.
status=0
"$guard" leaky bash -c 'setsid sleep 300 </dev/null >/dev/null 2>&1 & mktemp -d -p "$TMPDIR" left.XXXX >/dev/null' \
  2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "a stage that left a process and a folder passed (status $status)"
grep -q '^stage leaky: still running after the stage: pid [0-9]*: sleep 300$' "$work/err" ||
  fail "the process left running is not named: $(cat "$work/err")"
grep -q '^stage leaky: left in TMPDIR: left\.' "$work/err" || fail "the folder left in TMPDIR is not named: $(cat "$work/err")"
left=$(sed -n 's/^stage leaky: still running after the stage: pid \([0-9]*\): sleep 300$/\1/p' "$work/err")
if [ -e "/proc/$left" ]; then
  kill "$left"
  fail "the process left running (pid $left) was not ended"
fi
[ -z "$(ls -A "$work" | grep -v '^err$')" ] || fail "the stage's TMPDIR was not removed: $(ls -A "$work")"

# A server that ends by itself within the grace is not reported.
"$guard" tidy bash -c 'setsid sleep 0.3 </dev/null >/dev/null 2>&1 &' 2>"$work/err" ||
  fail "a process that ended by itself in the grace failed the stage: $(cat "$work/err")"
echo "stage-guard test: leftovers named and ended, clean stages pass"
