#!/usr/bin/env bash
# The window's icon, as the window manager and the taskbar read it (_NET_WM_ICON), is the installed
# 64 x 64 menu icon pixel for pixel: the walker picture, not SDL's or the window manager's own.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: icon_test.sh PATH/TO/vantorisk ICONS-FOLDER APP-ID
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
icon="$2/64x64/apps/$3.png"
begin_test "icon test"
need_tools "xvfb, xdotool, imagemagick, x11-utils" Xvfb xdotool convert xprop
[ -f "$icon" ] || fail "$icon is missing"

start_xvfb 1280x1024
export SDL_AUDIODRIVER=dummy VANTORISK_DATA_DIR="$work"
launch_game() { cd "$work" && exec "$game" "$@" >/dev/null 2>"$work/stderr"; }
start_game

# The property as numbers: width, height, then one 0xAARRGGBB value a pixel, row by row.
xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON >"$work/property" ||
  fail "xprop could not read the window's icon"
grep -q '^_NET_WM_ICON = ' "$work/property" || fail "the window has no icon: $(cat "$work/property")"
sed 's/^_NET_WM_ICON = //' "$work/property" | tr -d ' ' | tr ',' '\n' >"$work/window-icon"
# The installed icon in the same form, opaque.
{
  echo 64
  echo 64
  convert "$icon" -depth 8 rgb:- | od -An -v -tu1 |
    awk '{ for (i = 1; i <= NF; ++i) { v[n++ % 3] = $i; if (n % 3 == 0) printf "%.0f\n", 4278190080 + v[0] * 65536 + v[1] * 256 + v[2] } }'
} >"$work/installed-icon"
if ! cmp -s "$work/window-icon" "$work/installed-icon"; then
  first=$(paste -d' ' "$work/window-icon" "$work/installed-icon" |
    awk 'NR <= 2 && $1 != $2 { print "it is " ($1 == "" ? "missing" : "not 64 x 64"); exit }
         function rgb(v) { return sprintf("%d,%d,%d", int(v / 65536) % 256, int(v / 256) % 256, v % 256) }
         NR > 2 && $1 != $2 { printf "pixel %d,%d is %s, not %s\n", (NR - 3) % 64, int((NR - 3) / 64), rgb($1), rgb($2); exit }' ||
    true)
  fail "the window's icon is not the installed $icon: $first"
fi
quit_from_title
echo "icon test: the window shows the walker icon"
