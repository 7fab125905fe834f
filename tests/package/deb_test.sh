#!/usr/bin/env bash
# The Debian package: built by CPack and checked by lintian (no error, no warning), then installed
# with apt-get, the installed game started and played under Xvfb, and removed again. Installing needs
# root; without it the test says so after the lintian check and passes.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: deb_test.sh BUILD-FOLDER
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
build=$(realpath "$1")
begin_test "package test"
installed=no
on_cleanup() {
  stop_jobs  # the installed game first, then its package
  if [ "$installed" = yes ]; then
    apt-get remove -y -qq --purge -o DPkg::Lock::Timeout=300 vantorisk >"$work/remove.log" 2>&1 ||
      echo "package test: removing the package failed: $(cat "$work/remove.log")" >&2
  fi
}
need_tools "" cpack lintian Xvfb xdotool
need_tools devscripts hardening-check

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(find "$work/package" -maxdepth 1 -name 'vantorisk_*.deb' | head -1)
[ -n "$deb" ] || fail "cpack made no vantorisk_*.deb: $(cat "$work/cpack.log")"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libpng libc6; do
  [[ $depends == *$library* ]] || fail "the package does not depend on $library (Depends: $depends)"
done
echo "package test: $(basename "$deb"), Depends: $depends"

# Debian's policy for a game, as lintian reads it: every tag above "pedantic" fails (errors, warnings and
# the informational ones such as hardening-no-bindnow). Its whole report is printed either way.
# lintian leaves a cache file of its own in TMPDIR: the test's folder takes it.
TMPDIR=$work lintian --fail-on error,warning,info --display-info --pedantic --display-experimental --tag-display-limit 0 "$deb" \
  >"$work/lintian.log" 2>&1 || fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
echo "package test: lintian --pedantic says: $(grep -v 'root privileges' "$work/lintian.log" | sed 's/^/  /' |
  grep . || echo nothing)"
grep -E '^[EWI]: ' "$work/lintian.log" && fail "lintian reports the tags above"

# No template's @NAME@ is left in a packed file, the control files included.
dpkg-deb -R "$deb" "$work/unpacked"
placeholders=$("$(dirname "${BASH_SOURCE[0]}")/../../tools/find-placeholders" "$work/unpacked") ||
  fail "the package holds placeholders never filled in: $placeholders"
# Built with the hardening flags Debian builds its own packages with. Control-flow protection is not
# asked for: Debian 12's C library start files lack it, so no program linked with them can have it.
hardening() { hardening-check --nocfprotection "$@"; }
for program in vantorisk vantorisk-replay; do
  out=$(hardening "$work/unpacked/usr/games/$program" 2>&1) ||
    fail "hardening-check finds games/$program unprotected: $out"
done

if [ "$(id -u)" -ne 0 ]; then
  echo "package test: installing skipped, it needs root"
  exit 0
fi

# Helpers running this suite side by side share one dpkg: one install-and-remove at a time.
exec 9>/var/lock/vantorisk-package-test.lock
flock -w 900 9 || fail "another package test held the lock for 15 minutes"
if dpkg-query -W -f='${Status}' vantorisk 2>/dev/null | grep -q 'install ok installed'; then
  echo "package test: skipped, vantorisk is already installed on this machine and is left alone"
  exit 0
fi
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >"$work/install.log" 2>&1 ||
  fail "apt-get install failed: $(cat "$work/install.log")"
[ -x /usr/games/vantorisk ] || fail "the package put no /usr/games/vantorisk"
out=$(hardening /usr/games/vantorisk /usr/games/vantorisk-replay 2>&1) ||
  fail "hardening-check finds the installed programs unprotected: $out"
version=$("$build/vantorisk-replay" --version | cut -d' ' -f2)
[ "$(/usr/games/vantorisk --version)" = "vantorisk $version" ] ||
  fail "the installed vantorisk --version says '$(/usr/games/vantorisk --version)', not 'vantorisk $version'"
[ -f "/usr/share/applications/io.github.vantorisk.Vantorisk.desktop" ] || fail "no menu entry installed"

# The installed game in a display of its own: the title, the menu, the farewell.
start_xvfb 1280x1024
mkdir "$work/data"
launch_game() {
  cd "$work" && exec env SDL_AUDIODRIVER=dummy VANTORISK_DATA_DIR="$work/data" /usr/games/vantorisk >/dev/null 2>"$work/stderr"
}
start_game
quit_from_title
[ -f "$work/data/scores.dat" ] || fail "the installed game made no scores.dat in its data folder"

apt-get remove -y -qq --purge -o DPkg::Lock::Timeout=300 vantorisk >"$work/remove.log" 2>&1 ||
  fail "apt-get remove failed: $(cat "$work/remove.log")"
installed=no
[ -e /usr/games/vantorisk ] && fail "/usr/games/vantorisk is still there after the removal"
echo "package test: built, installed, played and removed"
