#!/usr/bin/env bash
# Builds everything and runs the whole test suite (installs what is missing from Debian first).
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages cmake make g++ pkg-config libpng-dev libgtest-dev libbenchmark-dev clang-16 libclang-rt-16-dev \
  libsdl2-dev xvfb xdotool imagemagick
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORISK_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" </dev/null
