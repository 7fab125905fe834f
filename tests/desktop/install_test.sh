#!/usr/bin/env bash
# What `cmake --install` puts in place: the executables, the menu entry, its icons, the metainfo,
# the manual pages and the licences, each checked by its own validator.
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
  bin/vantorisk bin/vantorisk-replay
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  share/man/man6/vantorisk.6 share/man/man6/vantorisk-replay.6
  share/doc/vantorisk/copyright share/doc/vantorisk/FONT-LICENSE.txt
)
for size in 16 22 24 32 48 64 128 256 512; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for file in "${expected[@]}"; do [ -f "$root/$file" ] || fail "$file was not installed"; done
for program in vantorisk vantorisk-replay; do [ -x "$root/bin/$program" ] || fail "bin/$program is not executable"; done

desktop="$root/share/applications/$id.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate warns: $out"
grep -qx "Exec=vantorisk" "$desktop" || fail "the menu entry does not start vantorisk"
grep -qx "Icon=$id" "$desktop" || fail "the menu entry's icon is not $id"

out=$(appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" 2>&1) || fail "appstreamcli validate: $out"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch $id.desktop"

for page in vantorisk vantorisk-replay; do
  out=$(mandoc -Tlint -W style "$root/share/man/man6/$page.6" 2>&1) || fail "mandoc -Tlint $page.6: $out"
  [ -z "$out" ] || fail "mandoc -Tlint $page.6: $out"
  grep -q '@[A-Z_]*@' "$root/share/man/man6/$page.6" && fail "$page.6 has an unfilled @NAME@"
done
# The manual page names the version the program prints.
version=$("$root/bin/vantorisk-replay" --version | cut -d' ' -f2)
grep -q "VANTORISK II $version" "$root/share/man/man6/vantorisk.6" || fail "vantorisk.6 does not give version $version"
echo "install test: all in place"
