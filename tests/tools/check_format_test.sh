#!/usr/bin/env bash
# tools/check-format on a small git tree of its own: a tracked file off the layout fails, named; a build folder
# inside the tree that git does not track is passed over, whatever it holds.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: check_format_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check-format test: $*" >&2
  exit 1
}
formatter=${CLANG_FORMAT:-clang-format-14}
command -v "$formatter" >/dev/null || { echo "check-format test: skipped, $formatter is not installed" >&2; exit 77; }
tree=$work/tree
mkdir -p "$tree/tools" "$tree/src"
cp "$source_dir/tools/check-format" "$tree/tools/"
cp "$source_dir/.clang-format" "$tree/"
printf '%s\n' '// Laid out as it should be.' 'int Answer() { return 42; }' >"$tree/src/good.cpp"
git -C "$tree" init -q && git -C "$tree" add -A && git -C "$tree" -c user.name=t -c user.email=t@example.org commit -qm tree
out=$("$tree/tools/check-format" 2>&1) || fail "a tree laid out as it should be fails: $out"

mkdir -p "$tree/build-x" && printf 'int   y  ;\n' >"$tree/build-x/generated.cpp"
out=$("$tree/tools/check-format" 2>&1) || fail "an untracked build folder made the check fail: $out"
git -C "$tree" add build-x/generated.cpp
out=$("$tree/tools/check-format" 2>&1) && fail "a tracked file off the layout passed"
grep -q 'build-x/generated.cpp' <<<"$out" || fail "the tracked file off the layout is not named: $out"
echo "check-format test: tracked files alone, each off the layout named"
