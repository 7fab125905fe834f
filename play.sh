#!/usr/bin/env bash
# Builds the game and its headless runner quietly (one progress line; the build's output only when it fails) and
# starts the game with these flags; installs what playing needs from Debian first. JOBS=N builds with N jobs
# (default: every core).
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(tools/jobs play.sh)
export JOBS=$jobs CMAKE_BUILD_PARALLEL_LEVEL=$jobs
tools/ensure-packages cmake make g++ pkg-config libpng-dev libsdl2-dev
tools/quiet-build build/play-build.log "Building the game" bash -c 'cmake --preset release && cmake --build --preset play'
exec build/vantorisk "$@"
