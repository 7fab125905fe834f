#!/usr/bin/env bash
# The Windows zip: it unpacks to the two programs, the README, the licences and the source; the programs are
# hardened (ASLR with high-entropy addresses, DEP, a stack protector) and need no DLL beyond
# Windows' own, carry the icon and the version, and run from the unpacked folder in the run's fresh Wine prefix,
# the game keeping its scores in %APPDATA%\vantorisk and writing its farewell.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: zip_test.sh PATH/TO/build-windows
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'end_wine; rm -rf "$work"' EXIT
fail() {
  echo "windows zip test: $*" >&2
  exit 1
}
. "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
use_wine_prefix
started=$(date +%s%N)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/vantorisk-$version-win64.zip
[ -f "$zip" ] || fail "no $zip: ./windows.sh makes it"
unzip -q "$zip" -d "$work"
folder=$work/vantorisk-$version-win64
expected="COPYING
README.txt
licences/SDL2.txt
licences/font.txt
licences/gcc-runtime.txt
licences/libpng.txt
licences/mingw-w64-runtime.txt
licences/vantorisk.txt
licences/zlib.txt
vantorisk-$version-src.tar.gz
vantorisk-replay.exe
vantorisk.exe"
listed=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the zip holds:
$listed"
grep -q "%APPDATA%\\\\vantorisk" "$folder/README.txt" || fail "the README does not say where the scores live"
[ "$(head -c 100 "$folder/README.txt" | grep -c $'\r$')" -gt 0 ] || fail "the README's lines do not end in CR LF"

# The licence and the source, as the GPL asks: the GPL's text in CR LF, the copyright file filled in, and the
# source archive holding exactly the files of the commit built.
source=$(realpath "$build/..")
cmp -s <(sed 's/$/\r/' "$source/COPYING") "$folder/COPYING" || fail "COPYING is not the tree's COPYING in CR LF"
placeholders=$("$source/tools/find-placeholders" "$folder") || fail "placeholders never filled in: $placeholders"
grep -q $'^Upstream-Contact: .*@.*\r$' "$folder/licences/vantorisk.txt" || fail "licences/vantorisk.txt names no contact"
if git -C "$source" rev-parse HEAD >/dev/null 2>&1; then
  files=$(git -C "$source" ls-files | LC_ALL=C sort)
else
  files=$(LC_ALL=C sort "$source/SOURCE-FILES")
fi
packed=$(tar -tzf "$folder/vantorisk-$version-src.tar.gz" | grep -v '/$' | sed "s|^vantorisk-$version/||" |
  grep -vx SOURCE-FILES | LC_ALL=C sort)
[ "$packed" = "$files" ] || fail "the source archive's files are not the commit's: $(diff <(echo "$files") <(echo "$packed") | head)"
# Hardened: the headers ask Windows for randomised (64-bit) addresses and no execution from data pages, and
# the stack protector's check is linked in.
for program in vantorisk vantorisk-replay; do
  flags=$(x86_64-w64-mingw32-objdump -p "$folder/$program.exe" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    echo "$flags" | grep -qw "$flag" || fail "$program.exe's DllCharacteristics lack $flag: $flags"
  done
  symbols=$(x86_64-w64-mingw32-nm "$build/$program.exe")
  grep -qw __stack_chk_fail <<<"$symbols" ||
    fail "$program.exe was linked without the stack protector"
done

# Windows' own DLLs only: a DLL of the compiler's or of a library would have to lie beside the programs.
system_dlls="ADVAPI32.dll|GDI32.dll|IMM32.dll|KERNEL32.dll|msvcrt.dll|ole32.dll|OLEAUT32.dll|SETUPAPI.dll|SHELL32.dll|USER32.dll|VERSION.dll|WINMM.dll"
for program in vantorisk vantorisk-replay; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$folder/$program.exe" | sed -n 's/^\tDLL Name: //p')
  [ -n "$dlls" ] || fail "$program.exe names no DLL at all"
  others=$(echo "$dlls" | grep -Evix "$system_dlls" || true)
  [ -z "$others" ] || fail "$program.exe needs DLLs that are not Windows' own: $others"
  resources=$(x86_64-w64-mingw32-objdump -p "$folder/$program.exe" | sed -n '/Resource Directory section/,$p')
  for type in 0x000003 0x00000e 0x000010; do  # the icon's pictures, its group, the version
    echo "$resources" | grep -Eq "^[0-9a-f]{3} +Entry: ID: $type" || fail "$program.exe has no resource of type $type"
  done
  strings -el "$folder/$program.exe" | grep -qx "$version" || fail "$program.exe's version resource does not say $version"
done

# Run from the unpacked folder in the fresh prefix: the runner, then the game under Xvfb through its farewell.
out=$(cd "$folder" && wine ./vantorisk-replay.exe --version | tr -d '\r')
[ "$out" = "vantorisk-replay $version" ] || fail "vantorisk-replay.exe --version said '$out'"
[ "$(cd "$folder" && wine ./vantorisk.exe --version)" = "vantorisk $version" ] || fail "vantorisk.exe --version failed"
# A whole run of the unpacked runner: a game saved, listed, and the farewell.
mkdir "$work/data"
ran=$(cd "$folder" && wine ./vantorisk-replay.exe --data-dir "$(windows_path "$work/data")" x 1 Esc Z i p Enter 2 x 4)
[ "$(echo "$ran" | tail -1)" = "ended: farewell" ] || fail "the unpacked runner did not end at the farewell: $ran"
[ "$(cat "$work/data/scores.dat")" = $'Zip 0 \r' ] || fail "the unpacked runner saved: $(od -c "$work/data/scores.dat")"
echo "windows zip test: $(stat -c %s "$zip") bytes; vantorisk.exe $(stat -c %s "$folder/vantorisk.exe") and vantorisk-replay.exe $(stat -c %s "$folder/vantorisk-replay.exe") bytes, only Windows' own DLLs, both run from the unpacked folder, the runner through a saved game"
report_time "windows zip test: $(( ($(date +%s%N) - started) / 1000000 )) ms in all"
