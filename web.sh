#!/usr/bin/env bash
# Builds the game as a web page (WebAssembly) and serves it on 127.0.0.1, compressed and cached as a web
# host should (installs what is missing first).
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages cmake make emscripten node-acorn node-terser python3 brotli
jobs=$(tools/jobs web.sh)
export JOBS=$jobs CMAKE_BUILD_PARALLEL_LEVEL=$jobs
cmake --preset web >/dev/null
cmake --build --preset web
port=${PORT:-8000}
echo "The game: http://127.0.0.1:$port/  (Ctrl+C stops the server)"
exec python3 tools/serve-page.py build-web "$port" >/dev/null
