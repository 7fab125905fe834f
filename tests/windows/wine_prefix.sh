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
      WINEPREFIX=$(cat "$state") wineserver -k 2>/dev/null || true
      rm -rf "$(cat "$state")"
    fi
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/vantorisk-wine.XXXXXX")
    echo "$prefix" >"$state"
    started=$(date +%s%N)
    WINEPREFIX=$prefix wineboot --init >"$prefix.log" 2>&1 || fail "wineboot failed: $(cat "$prefix.log")"
    # wineboot returns before its server has written everything out.
    WINEPREFIX=$prefix wineserver -w
    rm -f "$prefix.log"
    rm -f "$state.times"
    VANTORISK_WINE_STATE=$state report_time \
      "wine prefix: the first Wine start (wineboot) took $(( ($(date +%s%N) - started) / 1000000 )) ms in $prefix"
    ;;
  cleanup)
    [ -s "$state" ] || exit 0
    prefix=$(cat "$state")
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix" "$state"
    ;;
  *) fail "usage: wine_prefix.sh setup|cleanup STATE-FILE" ;;
esac
