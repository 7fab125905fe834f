#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 (SDL2, libpng and zlib built once from Debian's source packages)
# into build-windows/, and packs them with a README, the licences and the source into vantorisk-VERSION-win64.zip
# there. The zip is the same bytes from every build of one commit: sorted entries, each stamped with the commit's time
# (SOURCE_DATE_EPOCH when set), with fixed permissions.
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages cmake make g++ pkg-config libpng-dev dpkg-dev zip g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
# The nested builds (the libraries, the icon tool) take the same number of jobs.
jobs=$(tools/jobs windows.sh)
export JOBS=$jobs CMAKE_BUILD_PARALLEL_LEVEL=$jobs
cmake --preset windows >/dev/null
cmake --build --preset windows

build=build-windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deps=$(sed -n 's/^VANTORISK_WIN64_DEPS:PATH=//p' "$build/CMakeCache.txt")
name=vantorisk-$version-win64
stage=$build/zip/$name
rm -rf "$build/zip" "$build/$name.zip"
mkdir -p "$stage/licences"
# Every time stamp is the commit's (strip writes one into each program's header).
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CMakeLists.txt)}
export SOURCE_DATE_EPOCH=$epoch
for program in vantorisk vantorisk-replay; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/$program.exe"
done
# Windows' own programs read CR LF.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
crlf desktop/windows/README.txt "$stage/README.txt"
crlf COPYING "$stage/COPYING"
licence() { crlf "$2" "$stage/licences/$1.txt"; }
licence vantorisk "$build/desktop/copyright"
licence font device/FONT-LICENSE.txt
licence SDL2 "$deps/share/licenses/SDL2/LICENSE"
licence libpng "$deps/share/licenses/libpng/LICENSE"
licence zlib "$deps/share/licenses/zlib/LICENSE"
# The compiler's runtime (libgcc, libstdc++, winpthreads) is linked in as well.
licence gcc-runtime /usr/share/doc/gcc-mingw-w64-base/copyright
licence mingw-w64-runtime /usr/share/doc/mingw-w64-common/copyright
# The source of these programs, as the GPL asks of whoever hands them on.
cp "$build/vantorisk-$version-src.tar.gz" "$stage/"
if grep -rl '@[A-Za-z_][A-Za-z0-9_]*@' "$stage" --include='*.txt' --include=COPYING; then
  echo "windows.sh: the files above hold a placeholder never filled in" >&2
  exit 1
fi
chmod -R u=rwX,go=rX "$build/zip"
find "$build/zip" -exec touch -h -d "@$epoch" {} +
(cd "$build/zip" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "../$name.zip")
for program in vantorisk vantorisk-replay; do
  echo "$build/$program.exe: $(stat -c %s "$stage/$program.exe") bytes stripped in the zip"
done
echo "$build/$name.zip: $(stat -c %s "$build/$name.zip") bytes"
