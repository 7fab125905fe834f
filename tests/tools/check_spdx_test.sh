#!/usr/bin/env bash
# tools/check-spdx on a small tree of its own: it names each source file without the licence line and
# passes over what is not source; --fix puts the line after the purpose sentence (after the shebang in
# scripts, before a docstring), leaves the rest of each file and its mode alone, and a second run is clean;
# a file naming another licence is reported and never rewritten.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: check_spdx_test.sh PATH/TO/tools/check-spdx
set -euo pipefail
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check-spdx test: $*" >&2
  exit 1
}
tag='SPDX-License-Identifier: GPL-2.0-or-later'
tree=$work/tree
mkdir -p "$tree/tools" "$tree/src" "$tree/web"
cp "$tool" "$tree/tools/check-spdx"
printf '%s\n' '// What this file is for, a sentence that' '// runs on to a second line.' '#include <x>' >"$tree/src/a.cpp"
printf '%s\n' '#!/usr/bin/env bash' '# What the script does.' '#' '# Usage: run.sh' 'echo hi' >"$tree/run.sh"
chmod 755 "$tree/run.sh"
printf '%s\n' '#!/usr/bin/env python3' '"""What the tool does.' '' 'More."""' 'print(1)' >"$tree/tools/tool.py"
printf '%s\n' '<!doctype html>' '<html></html>' >"$tree/web/index.html"
printf '%s\n' '// Resources of the program, filled in by CMake.' '1 ICON "@ICON@"' >"$tree/src/res.rc.in"
printf '%s\n' '#!/bin/sh' '# A script without a dot.' 'true' >"$tree/tools/plain"
printf '%s\n' 'Plain text, not source.' >"$tree/NOTES.txt"
printf '%s\n' '// Already right.' "// $tag" 'int x;' >"$tree/src/b.h"

out=$("$tree/tools/check-spdx" 2>&1) && fail "a tree without the lines passed: $out"
for file in src/a.cpp run.sh tools/tool.py web/index.html tools/plain src/res.rc.in; do
  grep -q "^$file: no $tag" <<<"$out" || fail "$file is not named: $out"
done
for file in NOTES.txt src/b.h tools/check-spdx; do
  grep -q "^$file:" <<<"$out" && fail "$file is named although it needs nothing: $out"
done

"$tree/tools/check-spdx" --fix >/dev/null || fail "--fix failed"
expect() {
  diff <(printf '%s\n' "${@:2}") "$tree/$1" >/dev/null || fail "$1 after --fix is: $(cat "$tree/$1")"
}
expect src/a.cpp '// What this file is for, a sentence that' '// runs on to a second line.' "// $tag" '#include <x>'
expect run.sh '#!/usr/bin/env bash' '# What the script does.' "# $tag" '#' '# Usage: run.sh' 'echo hi'
expect tools/tool.py '#!/usr/bin/env python3' "# $tag" '"""What the tool does.' '' 'More."""' 'print(1)'
expect web/index.html '<!doctype html>' "<!-- $tag -->" '<html></html>'
expect tools/plain '#!/bin/sh' '# A script without a dot.' "# $tag" 'true'
expect src/b.h '// Already right.' "// $tag" 'int x;'
expect src/res.rc.in '// Resources of the program, filled in by CMake.' "// $tag" '1 ICON "@ICON@"'
[ "$(stat -c %a "$tree/run.sh")" = 755 ] || fail "--fix changed run.sh's mode to $(stat -c %a "$tree/run.sh")"
out=$("$tree/tools/check-spdx" 2>&1) || fail "the fixed tree still fails: $out"

printf '%s\n' '// Someone else'"'"'s file.' '// SPDX-License-Identifier: MIT' >"$tree/src/c.cpp"
out=$("$tree/tools/check-spdx" --fix 2>&1) && fail "--fix passed a file under another licence: $out"
grep -q '^src/c.cpp: names MIT instead of GPL-2.0-or-later' <<<"$out" || fail "the other licence is not named: $out"
grep -q 'GPL-2.0-or-later' "$tree/src/c.cpp" && fail "--fix rewrote a file under another licence"

# In a git checkout only the tracked files count: a build folder inside it, not added, is passed over.
rm "$tree/src/c.cpp"
git -C "$tree" init -q && git -C "$tree" add -A && git -C "$tree" -c user.name=t -c user.email=t@example.org commit -qm tree
mkdir -p "$tree/build-x" && printf 'int y;\n' >"$tree/build-x/generated.cpp"
out=$("$tree/tools/check-spdx" 2>&1) || fail "an untracked build folder made the check fail: $out"
git -C "$tree" add build-x/generated.cpp
out=$("$tree/tools/check-spdx" 2>&1) && fail "a tracked file without the licence line passed"
grep -q 'build-x/generated.cpp' <<<"$out" || fail "the tracked file without the line is not named: $out"
echo "check-spdx test: names, fixes and leaves alone as it should"
