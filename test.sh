#!/usr/bin/env bash
# Builds everything and runs the whole test suite (installs what is missing from Debian first), then the suite
# once more under AddressSanitizer and UndefinedBehaviorSanitizer in a second build folder, then tries the
# Debian package.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages cmake make g++ pkg-config libpng-dev libgtest-dev libbenchmark-dev clang-16 libclang-rt-16-dev \
  clang-format-14 libsdl2-dev libx11-dev libxext-dev xvfb xdotool imagemagick desktop-file-utils appstream mandoc dpkg-dev file \
  openbox x11-utils strace emscripten node-acorn chromium lintian
# The browser tests install puppeteer-core with npm; a machine whose node came without npm gets Debian's.
command -v npm >/dev/null || tools/ensure-packages npm
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORISK_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" </dev/null
# The fuzz target, the format check and the page in the browser already ran above; everything else runs again
# under the sanitizers.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORISK_TESTS=ON -DVANTORISK_SANITIZE=ON -DVANTORISK_FUZZ=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"
# The system libraries under SDL keep some memory for the life of the process: not the game's leaks.
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" -LE 'fuzz|format|web' </dev/null
# The Debian package, built, installed, played and removed (as root; otherwise it says it skipped).
tests/package/deb_test.sh build </dev/null
