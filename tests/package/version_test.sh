#!/usr/bin/env bash
# The version is typed once, in CMakeLists.txt's project(): the programs' --version, the changelog, the metainfo,
# the manual page, the source archive and (where built) the Windows zip, its version resources and the page say
# the same, and no template of theirs types a version of its own.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: version_test.sh SOURCE-FOLDER BUILD-FOLDER [WINDOWS-BUILD-FOLDER]
set -euo pipefail
source=$1
build=$2
windows=${3:-}
fail() {
  echo "version test: $*" >&2
  exit 1
}
version=$(sed -n 's/^project(vantorisk VERSION \([0-9][0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "CMakeLists.txt's project() gives no VERSION"

said() { [ "$2" = "$3" ] || fail "$1 says '$2', not '$3' as project() does"; }
said "vantorisk-replay --version" "$("$build/vantorisk-replay" --version)" "vantorisk-replay $version"
if [ -x "$build/vantorisk" ]; then
  said "vantorisk --version" "$("$build/vantorisk" --version)" "vantorisk $version"
fi
said "the changelog's first entry" "$(head -1 "$build/desktop/changelog" | cut -d' ' -f1-2)" "vantorisk ($version)"
said "the metainfo's newest release" \
  "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$build"/desktop/*.metainfo.xml | head -1)" "$version"
said "the manual page" "$(grep -o 'VANTORISK II [0-9][0-9.]*' "$build/desktop/vantorisk.6" | head -1)" "VANTORISK II $version"
said "the source archive's folder" "$(tar -tzf "$build/vantorisk-$version-src.tar.gz" | head -1)" "vantorisk-$version/"
# The changelog and the metainfo name the same release day.
day=$(sed -n 's/^ -- .*  \(.*\)$/\1/p' "$build/desktop/changelog" | head -1)
said "the metainfo's release date" "$(sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' "$build"/desktop/*.metainfo.xml | head -1)" \
  "$(date -u -d "$day" +%F)"

if [ -n "$windows" ] && [ -f "$windows/CMakeCache.txt" ]; then
  zips=$(cd "$windows" && ls vantorisk-*-win64.zip 2>/dev/null || true)
  said "the Windows zip's name" "$zips" "vantorisk-$version-win64.zip"
  for program in vantorisk vantorisk-replay; do
    for key in FileVersion ProductVersion; do
      said "$program.exe's $key" "$(strings -el "$windows/$program.exe" | grep -A1 -x "$key" | sed -n 2p)" "$version"
    done
  done
fi

# Every template takes the version from project(): none types it.
typed=$(cd "$source" && grep -rlwF "$version" desktop device/web windows.sh web.sh --exclude='*.png' || true)
[ -z "$typed" ] || fail "these files type the version $version instead of taking it from project(): $typed"
echo "version test: $version everywhere"
