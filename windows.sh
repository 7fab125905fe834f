#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 (SDL2, libpng and zlib built once from Debian's source packages)
# into build-windows/, and packs them with a README and the licences into vantorisk-VERSION-win64.zip there.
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
for program in vantorisk vantorisk-replay; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/$program.exe"
done
# Windows' own programs read CR LF.
sed 's/$/\r/' desktop/windows/README.txt >"$stage/README.txt"
licence() { sed 's/$/\r/' "$2" >"$stage/licences/$1.txt"; }
licence vantorisk desktop/copyright
licence font device/FONT-LICENSE.txt
licence SDL2 "$deps/share/licenses/SDL2/LICENSE"
licence libpng "$deps/share/licenses/libpng/LICENSE"
licence zlib "$deps/share/licenses/zlib/LICENSE"
# The compiler's runtime (libgcc, libstdc++, winpthreads) is linked in as well.
licence gcc-runtime /usr/share/doc/gcc-mingw-w64-base/copyright
licence mingw-w64-runtime /usr/share/doc/mingw-w64-common/copyright
(cd "$build/zip" && TZ=UTC zip -q -X -r "../$name.zip" "$name")
for program in vantorisk vantorisk-replay; do
  echo "$build/$program.exe: $(stat -c %s "$stage/$program.exe") bytes stripped in the zip"
done
echo "$build/$name.zip: $(stat -c %s "$build/$name.zip") bytes"
