#!/usr/bin/env bash
# Builds the game and starts it with these flags (installs what playing needs from Debian first).
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages cmake make g++ pkg-config libpng-dev libsdl2-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vantorisk
exec build/vantorisk "$@"
