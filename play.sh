#!/usr/bin/env bash
# Builds the game quietly (one progress line; the build's output only when it fails) and starts it with these
# flags; installs what playing needs from Debian first. JOBS=N builds with N jobs (default: every core).
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
cd "$(dirname "$0")"
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "play.sh: JOBS must be a whole number from 1 up, not '$jobs'" >&2; exit 2; }
tools/ensure-packages cmake make g++ pkg-config libpng-dev libsdl2-dev
# shellcheck disable=SC2016  # expanded by the inner shell
tools/quiet-build build/play-build.log "Building the game" bash -c \
  'cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build -j"$1" --target vantorisk' - "$jobs"
exec build/vantorisk "$@"
