#!/usr/bin/env bash
# Times a fresh configure and build of two source trees, old and new alternating ABBA, and keeps each build's log.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# bench/build_abba.sh OLD_TREE NEW_TREE [OUT]   (OUT: the logs, default $TMPDIR/build-abba)
#   each tree is a checkout of its own (git worktree add --detach ...); its build/ is removed and made again
#   as CI builds it (the `tests` preset's settings, spelt out for trees older than the presets).
#   KIND=page builds the page instead (build-web/, `cmake --preset web`, which both trees have).
# Environment: CORES (taskset list, default 4-5), JOBS (default 2), ROUNDS (ABBA rounds, default 1),
#   CMAKE_GENERATOR (Ninja keeps .ninja_log, which bench/build_breakdown.py reads).
# Prints one line a build: tree, run, seconds in all, of them configuring, load average before and after.
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
out=${3:-${TMPDIR:-/tmp}/build-abba}
cores=${CORES:-4-5}
jobs=${JOBS:-2}
rounds=${ROUNDS:-1}
kind=${KIND:-native}
mkdir -p "$out"

configure() { # TREE
  if [[ $kind == page ]]; then
    (cd "$1" && taskset -c "$cores" cmake --preset web)
  else
    (cd "$1" && taskset -c "$cores" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORISK_TESTS=ON)
  fi
}

build_once() { # NAME TREE RUN
  local name=$1 tree=$2 run=$3 folder=build start configured end load_before
  [[ $kind == page ]] && folder=build-web
  rm -rf "${tree:?}/$folder"
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  start=$(date +%s.%N)
  configure "$tree" >"$out/$name-$run.configure.log" 2>&1 ||
    { echo "$name: configuring failed, see $out/$name-$run.configure.log" >&2; exit 1; }
  configured=$(date +%s.%N)
  local how=("$folder")
  [[ $kind == page ]] && how=(--preset web)  # the preset's environment: the old page links only with it
  (cd "$tree" && taskset -c "$cores" cmake --build "${how[@]}" -j"$jobs") >"$out/$name-$run.build.log" 2>&1 ||
    { echo "$name: the build failed, see $out/$name-$run.build.log" >&2; exit 1; }
  end=$(date +%s.%N)
  if [[ -f $tree/$folder/.ninja_log ]]; then cp "$tree/$folder/.ninja_log" "$out/$name-$run.ninja_log"; fi
  printf '%s\t%s\t%.1f s\t(configure %.1f s)\tload %s -> %s\n' "$name" "$run" "$(echo "$end - $start" | bc)" \
    "$(echo "$configured - $start" | bc)" "$load_before" "$(cut -d' ' -f1 /proc/loadavg)"
}

for ((r = 1; r <= rounds; r++)); do
  build_once old "$old" "$r.1"
  build_once new "$new" "$r.1"
  build_once new "$new" "$r.2"
  build_once old "$old" "$r.2"
done
