#!/usr/bin/env bash
# Builds everything and runs the whole test suite (installs what is missing from Debian first), then the suite
# once more under AddressSanitizer and UndefinedBehaviorSanitizer in a second build folder, then tries the
# Debian package. JOBS=N builds and tests with N jobs (default: every core).
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
cd "$(dirname "$0")"
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: JOBS must be a whole number from 1 up, not '$jobs'" >&2; exit 2; }
tools/ensure-packages cmake make g++ pkg-config python3 libpng-dev libgtest-dev libbenchmark-dev clang-16 libclang-rt-16-dev \
  clang-format-14 libsdl2-dev libx11-dev libxext-dev xvfb xdotool imagemagick desktop-file-utils appstream mandoc dpkg-dev file \
  openbox icewm x11-utils strace emscripten node-acorn chromium lintian g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 zip
# The browser tests install puppeteer-core with npm; a machine whose node came without npm gets Debian's.
command -v npm >/dev/null || tools/ensure-packages npm
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORISK_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" </dev/null
# How long the first Wine start and the Wine tests took.
cat build/windows-tests/wine-prefix.times 2>/dev/null || true
# The fuzz target, the format check, the page in the browser and the Windows programs under Wine already ran
# above; everything else runs again under the sanitizers.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORISK_TESTS=ON -DVANTORISK_SANITIZE=ON -DVANTORISK_FUZZ=OFF >/dev/null
cmake --build build-sanitize -j"$jobs"
# The system libraries under SDL keep some memory for the life of the process: not the game's leaks.
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -LE 'fuzz|format|web|windows' </dev/null
# The Debian package, built, installed, played and removed (as root; otherwise it says it skipped).
tests/package/deb_test.sh build </dev/null
