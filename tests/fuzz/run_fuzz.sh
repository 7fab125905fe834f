#!/usr/bin/env bash
# Builds the score-file fuzz target with clang's libFuzzer and sanitizers, then runs it for a bounded time.
# Usage: run_fuzz.sh SOURCE_DIR BUILD_DIR [SECONDS]; fails when the fuzzer finds a crash.
set -euo pipefail
source_dir=$1
build_dir=$2
seconds=${3:-30}
mkdir -p "$build_dir/corpus"
cd "$source_dir"
sources=(tests/fuzz/score_reader_fuzz.cpp device/*.cpp device/headless/*.cpp scores/*.cpp)
"${CLANGXX:-clang++-16}" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I. \
  "${sources[@]}" $(pkg-config --cflags --libs libpng) -o "$build_dir/score_reader_fuzz"
# Seeds: the shapes of score files the list rules name, so the run spends its time past them.
printf 'Ann 300 \r\n' >"$build_dir/corpus/record"
printf '"Smith, J" 300 \r\n\r\nAnn-5 \r\n\x1aBob 1 \r\n' >"$build_dir/corpus/mixed"
printf 'Ann 300 \nBob 200 \n  ' >"$build_dir/corpus/linefeeds"
printf '  "quoted, \r\n kept"  ,\t tabbed\t \r"open' >"$build_dir/corpus/quotes"
printf '"a" b\r\nc\n\rd\0e,,\r\r\n  \x1a' >"$build_dir/corpus/separators"
for c in $(seq 0 255); do printf "\\$(printf %03o "$c")"; done >"$build_dir/corpus/every-byte"
cd "$build_dir"
./score_reader_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 corpus
