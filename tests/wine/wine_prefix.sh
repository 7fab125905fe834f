#!/usr/bin/env bash
# Makes the run's fresh Wine prefix in a temporary folder (wineboot, timed) or removes it again; the other Wine
# tests share it.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: wine_prefix.sh setup|cleanup STATE-FILE
set -euo pipefail
fail() { echo "wine prefix: $*" >&2; exit 1; }
. "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
state=$2
case "$1" in
  setup)
    command -v wine >/dev/null || fail "wine is missing (install wine wine64)"
    if [ -s "$state" ]; then
      (export WINEPREFIX="$(cat "$state")" && wine_tmpdir && wineserver -k 2>/dev/null) || true
      rm -rf "$(cat "$state")"
    fi
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/vantorisk-wine.XXXXXX")
    log=$prefix.log
    echo "$prefix" >"$state"
    export WINEPREFIX=$prefix
    wine_tmpdir
    started=$(date +%s%N)
    wineboot --init >"$log" 2>&1 || fail "wineboot failed: $(cat "$log")"
    # wineboot returns before its server has written everything out.
    wine_server_ends 120 "after wineboot"
    rm -f "$log"
    rm -f "$state.times"
    VANTORISK_WINE_STATE=$state report_time \
      "wine prefix: the first Wine start (wineboot) took $(( ($(date +%s%N) - started) / 1000000 )) ms in $prefix"
    ;;
  cleanup)
    [ -s "$state" ] || exit 0
    export WINEPREFIX
    WINEPREFIX=$(cat "$state")
    wine_tmpdir
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$state"
    ;;
  *) fail "usage: wine_prefix.sh setup|cleanup STATE-FILE" ;;
esac
