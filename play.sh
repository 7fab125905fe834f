#!/usr/bin/env bash
# Builds the game and starts it (installs what is missing from Debian first).
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages cmake make g++ pkg-config libpng-dev libgtest-dev libbenchmark-dev libsdl2-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vantorisk
exec build/vantorisk
