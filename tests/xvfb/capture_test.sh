#!/usr/bin/env bash
# The window scripts' capture against a stand-in for import: a capture that fails or hangs leaves no
# picture behind, so the wait for a picture never passes on an earlier capture in its place.
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"

begin_test "capture test"
need_tools "imagemagick" convert compare identify

# The stand-in writes the picture in $work/next.png (or fails, or hangs, as $work/mode says).
mkdir "$work/bin"
cat >"$work/bin/import" <<STANDIN
#!/bin/sh
case "\$(cat "$work/mode")" in
  fail) echo "import: unable to read X window image" >&2; exit 1 ;;
  hang) exec sleep 30 ;;
esac
eval "out=\\\${\$#}"
cp "$work/next.png" "\$out"
STANDIN
chmod +x "$work/bin/import"
export PATH="$work/bin:$PATH"
window=1 capture_timeout=1
convert -size 4x4 xc:red "$work/next.png"
cp "$work/next.png" "$work/expected.png"

echo take >"$work/mode"
window_shows_expected 3 || fail "a capture that shows the picture is not taken as showing it"
for mode in fail hang; do
  echo "$mode" >"$work/mode"
  ! window_shows_expected 3 || fail "a capture that ${mode}s passes on the capture before it"
  [ ! -e "$work/window.png" ] || fail "a capture that ${mode}s leaves the capture before it"
done
echo fail >"$work/mode"
capture_window "$work/window.png" && fail "a failed capture is not reported"
grep -q "unable to read X window image" "$work/capture.log" || fail "a failed capture's words are not kept"
echo "capture test: passed"
