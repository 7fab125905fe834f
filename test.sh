#!/usr/bin/env bash
# Builds everything and runs the whole test suite in named stages (installs what is missing from Debian first):
# the native tests, the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the page in a
# browser, the Windows programs under Wine, and the Debian package. Each stage prints its name, its time and its
# result; the end names the first failure and the command that runs that stage alone.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: ./test.sh [STAGE...]   (every stage when none is named). JOBS=N builds and tests with N jobs (default:
# every core), the nested builds included.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(tools/jobs test.sh)
export JOBS=$jobs CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

# Each stage and what it runs (from CMakePresets.json); each builds what it needs, so it also runs alone.
build="cmake --preset tests >/dev/null && cmake --build --preset tests"
stages=(native sanitize page windows package)
declare -A commands=(
  [native]="$build && ctest --preset native"
  # The fuzz target, the layout check, the page and Windows run once, in the other stages.
  [sanitize]="cmake --preset sanitize >/dev/null && cmake --build --preset sanitize && ctest --preset sanitize"
  [page]="$build && ctest --preset web"
  # With how long the first Wine start and the Wine tests took.
  [windows]="$build && ctest --preset windows && cat build/windows-tests/wine-prefix.times"
  # Built, installed, played and removed (as root; otherwise it says it skipped); then built twice and compared.
  [package]="$build && tests/package/deb_test.sh build && ctest --preset package"
)
if [ "${1:-}" = --stage ]; then  # one stage's commands, as tools/stage-guard runs them
  exec bash -euo pipefail -c "${commands[$2]}" </dev/null
fi
chosen=("$@")
[ ${#chosen[@]} -gt 0 ] || chosen=("${stages[@]}")
for stage in "${chosen[@]}"; do
  [ -n "${commands[$stage]:-}" ] || { echo "test.sh: no stage '$stage' (the stages: ${stages[*]})" >&2; exit 2; }
done

tools/ensure-packages cmake make ninja-build g++ pkg-config python3 libpng-dev libgtest-dev libbenchmark-dev clang-16 \
  libclang-rt-16-dev clang-format-14 libsdl2-dev libx11-dev libxext-dev xvfb xdotool imagemagick desktop-file-utils \
  appstream mandoc dpkg-dev file openbox icewm x11-utils strace emscripten node-acorn node-terser chromium lintian devscripts \
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 zip brotli universal-ctags clang-tools
# The browser tests install puppeteer-core with npm; a machine whose node came without npm gets Debian's.
command -v npm >/dev/null || tools/ensure-packages npm

minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
summary=() first_failure=""
for stage in "${chosen[@]}"; do
  echo "==> stage $stage: ${commands[$stage]}"
  started=$SECONDS
  if tools/stage-guard "$stage" ./test.sh --stage "$stage"; then result=passed; else result=FAILED; fi
  took=$(minutes $((SECONDS - started)))
  echo "==> stage $stage: $result in $took"
  summary+=("$(printf '%-9s %-7s %s' "$stage" "$result" "$took")")
  [ "$result" = passed ] || [ -n "$first_failure" ] || first_failure=$stage
done

echo "==> stages:"
printf '    %s\n' "${summary[@]}"
if [ -n "$first_failure" ]; then
  echo "==> first failure: stage $first_failure; run it alone with: ./test.sh $first_failure" >&2
  echo "    (which runs: ${commands[$first_failure]})" >&2
  exit 1
fi
echo "==> every stage passed"
