#!/usr/bin/env bash
# What `cmake --install` puts in place: the executables, the menu entry, its icons, the metainfo,
# the manual pages and the licences, each checked by its own validator.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: install_test.sh BUILD-FOLDER APP-ID
set -euo pipefail
build=$1
id=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}
for tool in desktop-file-validate appstreamcli mandoc; do
  command -v "$tool" >/dev/null || fail "$tool is missing (install desktop-file-utils, appstream, mandoc)"
done
cmake --install "$build" --prefix "$work/usr" >"$work/install.log" || fail "cmake --install failed: $(cat "$work/install.log")"
root=$work/usr

expected=(
  games/vantorisk games/vantorisk-replay
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  share/man/man6/vantorisk.6.gz share/man/man6/vantorisk-replay.6.gz
  share/doc/vantorisk/copyright share/doc/vantorisk/FONT-LICENSE.txt share/doc/vantorisk/changelog.gz
)
for size in 16 22 24 32 48 64 128 256 512; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for file in "${expected[@]}"; do [ -f "$root/$file" ] || fail "$file was not installed"; done
for program in vantorisk vantorisk-replay; do [ -x "$root/games/$program" ] || fail "games/$program is not executable"; done

desktop="$root/share/applications/$id.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate warns: $out"
grep -qx "Exec=vantorisk" "$desktop" || fail "the menu entry does not start vantorisk"
grep -qx "Icon=$id" "$desktop" || fail "the menu entry's icon is not $id"

out=$(appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" 2>&1) || fail "appstreamcli validate: $out"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch $id.desktop"

for page in vantorisk vantorisk-replay; do
  zcat "$root/share/man/man6/$page.6.gz" >"$work/$page.6" || fail "$page.6.gz is not gzip"
  out=$(mandoc -Tlint -W style "$work/$page.6" 2>&1) || fail "mandoc -Tlint $page.6: $out"
  [ -z "$out" ] || fail "mandoc -Tlint $page.6: $out"
  grep -q '@[A-Z_]*@' "$work/$page.6" && fail "$page.6 has an unfilled @NAME@"
done
# The manual page and the changelog name the version the program prints; the licence is named
# where software centres and packagers look for it.
version=$("$root/games/vantorisk-replay" --version | cut -d' ' -f2)
grep -q "VANTORISK II $version" "$work/vantorisk.6" || fail "vantorisk.6 does not give version $version"
zcat "$root/share/doc/vantorisk/changelog.gz" | head -1 | grep -q "^vantorisk ($version) " ||
  fail "the changelog's first entry is not version $version"
grep -q '<project_license>GPL-2.0-or-later</project_license>' "$root/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo names no project licence GPL-2.0-or-later"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/share/doc/vantorisk/copyright" || fail "the copyright file is not in Debian's machine-readable format"
grep -q '@[A-Z_]*@' "$root/share/doc/vantorisk/copyright" && fail "the copyright file has an unfilled @NAME@"
placeholders=$("$(dirname "${BASH_SOURCE[0]}")/../../tools/find-placeholders" "$root") ||
  fail "installed files hold placeholders never filled in: $placeholders"
echo "install test: all in place"
