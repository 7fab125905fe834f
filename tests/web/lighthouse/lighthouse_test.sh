#!/usr/bin/env bash
# Serves the built page as web.sh does and scores it with the pinned Lighthouse on the mobile and
# the desktop preset, side by side, each with a browser of its own: accessibility, best practices and
# SEO must be 100; the performance figures and every failing audit are printed (a speed figure,
# measured here, gates nothing).
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: lighthouse_test.sh SOURCE_DIR WORK_DIR   (the page built in WORK_DIR/page, as web.PageBuilds builds it)
set -euo pipefail
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
fail() {
  echo "lighthouse test: $*" >&2
  exit 1
}
for tool in node npm chromium python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (./test.sh installs node and chromium)"
done
[ -f "$work/page/index.html" ] ||
  fail "no page built in $work (run_browser_tests.sh --build-only builds it; ctest's web.PageBuilds does)"
# The lock file pins every package; npm ci installs exactly those, without running their scripts.
node_folder="$work/lighthouse"
mkdir -p "$node_folder"
cp "$source_dir/tests/web/lighthouse/package.json" "$source_dir/tests/web/lighthouse/package-lock.json" "$node_folder/"
if ! cmp -s "$node_folder/package-lock.json" "$node_folder/node_modules/.package-lock.json.installed" 2>/dev/null; then
  (cd "$node_folder" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >"$work/lighthouse-npm.log" 2>&1) ||
    fail "npm ci failed: $(tail -20 "$work/lighthouse-npm.log")"
  cp "$node_folder/package-lock.json" "$node_folder/node_modules/.package-lock.json.installed"
fi
scratch=$(mktemp -d)
# Chromium keeps its socket in TMPDIR (the scratch folder, below) and refuses a path over 107 bytes, 45 of
# them its own: a deep TMPDIR's scratch folder goes in /tmp.
if [ ${#scratch} -gt 62 ]; then
  rmdir "$scratch"
  scratch=$(mktemp -d /tmp/lighthouse.XXXXXX)
fi
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
python3 "$source_dir/tools/serve-page.py" "$work/page" 0 >"$scratch/server.out" &
server=$!
for _ in $(seq 50); do
  grep -q 'port' "$scratch/server.out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^serving on port //p' "$scratch/server.out")
[ -n "$port" ] || fail "the page's server did not start"
reports=()
runs=()
for preset in mobile desktop; do
  extra=()
  [ "$preset" = mobile ] || extra=(--preset=desktop)
  flags="--headless=new --disable-gpu --no-first-run --user-data-dir=$scratch/profile-$preset"
  [ "$(id -u)" != 0 ] || flags="$flags --no-sandbox"  # Chromium refuses root otherwise
  TMPDIR=$scratch CHROME_PATH=${CHROMIUM:-/usr/bin/chromium} "$node_folder/node_modules/.bin/lighthouse" "http://127.0.0.1:$port/" \
    "${extra[@]}" --quiet --output=json --output-path="$scratch/$preset.json" --chrome-flags="$flags" \
    >"$scratch/$preset.log" 2>&1 &
  runs+=($!)
  reports+=("$preset=$scratch/$preset.json")
done
# Both are waited for before a failure is named, so that neither outlives the test.
failed=
for i in "${!runs[@]}"; do
  wait "${runs[$i]}" || failed="$failed ${reports[$i]%%=*}"
done
for preset in $failed; do
  echo "lighthouse test: Lighthouse on the $preset preset failed: $(tail -20 "$scratch/$preset.log")" >&2
done
[ -z "$failed" ] || exit 1
node "$source_dir/tests/web/lighthouse/scores.mjs" "${reports[@]}"
