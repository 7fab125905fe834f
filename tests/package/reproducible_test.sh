#!/usr/bin/env bash
# Two builds of one commit, in two folders, one after the other, with another umask and time zone, give the
# same bytes: the Debian package, the Windows zip and the page's files with their .gz and .br copies. Names
# the first file that differs and, inside a package or zip, its first differing member (with diffoscope's
# report where it is installed).
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: reproducible_test.sh SOURCE-FOLDER [deb] [zip] [page]   (default: all three)
#        reproducible_test.sh --built FOLDER SOURCE-FOLDER zip|page
# VANTORISK_REPRODUCIBLE_KEEP=DIR keeps the files that differ, from both builds, in DIR.
#
# Only what ships is built (no tests); the Windows libraries come from tools/win64-deps' cache.
# --built FOLDER: the first build is one the suite has just made from SOURCE-FOLDER (its build-windows/, or the
# page web.PageBuilds made), when that tree is the commit with nothing changed or added; only the second is
# built afresh, in a clone, with the other umask and time zone. A tree with changes builds both.
set -euo pipefail
built=
if [ "${1:-}" = --built ]; then
  built=$(realpath "$2")
  shift 2
fi
source=$(realpath "$1")
shift
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb zip page)
jobs=$("$source/tools/jobs" "reproducible test")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keep=${VANTORISK_REPRODUCIBLE_KEEP:-}  # a folder that keeps both builds' differing files
fail() {
  echo "reproducible test: $*" >&2
  exit 1
}
commit=$(git -C "$source" rev-parse HEAD) || fail "$source is not a git checkout"
if [[ " ${kinds[*]} " == *" zip "* ]]; then
  deps=$(VANTORISK_JOBS=$jobs "$source/tools/win64-deps") || fail "tools/win64-deps could not make the Windows libraries"
fi

# What a build of the zip ships, from its build folder $1 into $2; $3 names the zips to take (default: all).
collect_zip() {
  local names=${3:-*.zip}
  (cd "$1" && cp $names "$2/")
}

# What a build of the page ships, from its build folder $1 into $2/page ($3 names the build); $4 names the
# source archive to take (default: any).
collect_page() {
  local from=$1 out=$2 side=$3 archive=${4:-*-src.tar.gz} file packed header
  mkdir "$out/page"
  for file in index.html vantorisk.js vantorisk.wasm sw.js manifest.webmanifest COPYING.txt icon-*.png $archive; do
    cp "$from"/$file "$out/page/"
  done
  # Each text file's precompressed copies, which a server sends as they are: a gzip header that
  # names the file or its time would differ between builds (gzip without -n).
  for file in index.html vantorisk.js vantorisk.wasm sw.js manifest.webmanifest COPYING.txt; do
    for packed in $file.gz $file.br; do
      [ -f "$from/$packed" ] || fail "the $side build of the page made no $packed"
      cp "$from/$packed" "$out/page/"
    done
    header=$(od -An -tx1 -N8 "$from/$file.gz" | tr -d ' ')
    [ $((0x${header:6:2} & 0x08)) = 0 ] && [ "${header:8:8}" = 00000000 ] ||
      fail "the $side build's $file.gz keeps a file name or a time in its header (gzip without -n)"
  done
}

# One build of the commit into $work/$1/out; $2 is the umask, $3 the time zone.
build() {
  local side=$1 tree=$work/$1/vantorisk out=$work/$1/out
  mkdir -p "$out"
  git clone -q --no-checkout "$source" "$tree" && git -C "$tree" checkout -q --detach "$commit" ||
    fail "could not check out $commit into $tree"
  (
    umask "$2"
    export TZ=$3
    cd "$tree"
    for kind in "${kinds[@]}"; do
      case $kind in
      deb)
        cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVANTORISK_TESTS=OFF >"$out/deb.log" 2>&1 &&
          cmake --build build -j"$jobs" >>"$out/deb.log" 2>&1 &&
          cpack --config build/CPackConfig.cmake -G DEB -B "$out/deb" >>"$out/deb.log" 2>&1 ||
          fail "the $side build of the package failed: $(tail -20 "$out/deb.log")"
        mv "$out"/deb/*.deb "$out/"
        rm -rf "$out/deb"
        ;;
      zip)
        cmake --preset windows -DVANTORISK_WIN64_DEPS="$deps" >"$out/zip.log" 2>&1 &&
          VANTORISK_JOBS=$jobs JOBS=$jobs ./windows.sh >>"$out/zip.log" 2>&1 ||
          fail "the $side Windows build failed: $(tail -20 "$out/zip.log")"
        collect_zip build-windows "$out"
        ;;
      page)
        { cmake --preset web && cmake --build --preset web -j"$jobs"; } >"$out/page.log" 2>&1 ||
          fail "the $side build of the page failed: $(tail -20 "$out/page.log")"
        collect_page build-web "$out" "$side"
        ;;
      *) fail "no such artefact: $kind (deb, zip or page)" ;;
      esac
    done
  )
}

started=$(date +%s)
if [ -n "$built" ] && [ ${#kinds[@]} -ne 1 ]; then fail "--built takes one artefact, zip or page"; fi
if [ -n "$built" ] && [ -n "$(git -C "$source" status --porcelain)" ]; then
  echo "reproducible test: $source has changes not committed, so $built is not the commit's: both builds made here"
  built=
fi
if [ -n "$built" ]; then
  # The suite's build ended before this one starts, under this run's umask and time zone; the clone's build
  # takes the other of each.
  mask=002 zone=Pacific/Auckland
  [ "$(umask)" != 0002 ] || mask=022
  [ "$(date +%z)" != "$(TZ=Pacific/Auckland date +%z)" ] || zone=UTC
  # A time taken from the clock shows: the clone's build starts at a later second than the suite's ended at.
  newest=$(find "$built" -type f -printf '%T@\n' | sort -n | tail -1)
  while [ "$(date +%s)" -le "${newest%.*}" ]; do sleep 0.1; done
  build second $mask $zone
  mkdir -p "$work/first/out"
  case ${kinds[0]} in
  zip) collect_zip "$built" "$work/first/out" "$(cd "$work/second/out" && echo *.zip)" ;;
  page) collect_page "$built" "$work/first/out" "suite's" "$(cd "$work/second/out/page" && echo *-src.tar.gz)" ;;
  *) fail "--built takes zip or page, not ${kinds[0]}" ;;
  esac
  echo "reproducible test: $built (umask $(umask), TZ ${TZ:-unset}) against a build of ${commit:0:12} in a clone" \
    "(umask $mask, TZ $zone) in $(($(date +%s) - started)) s (${kinds[*]}, $jobs jobs)"
else
  build first 022 UTC
  # The second build starts at a later second than the first ended at, so that a time taken from the clock shows.
  ended=$(date +%s)
  while [ "$(date +%s)" -eq "$ended" ]; do sleep 0.1; done
  build second 002 Pacific/Auckland
  echo "reproducible test: two builds of ${commit:0:12} in $(($(date +%s) - started)) s (${kinds[*]}, $jobs jobs)"
fi

# The first member of an archive whose bytes differ, by listing both and comparing them one by one.
first_member() {
  local a=$1 b=$2 list unpack_a=$work/unpack-a unpack_b=$work/unpack-b
  rm -rf "$unpack_a" "$unpack_b"
  mkdir "$unpack_a" "$unpack_b"
  case $a in
  *.deb) dpkg-deb -R "$a" "$unpack_a" && dpkg-deb -R "$b" "$unpack_b" ;;
  *.zip) unzip -q "$a" -d "$unpack_a" && unzip -q "$b" -d "$unpack_b" ;;
  *.tar.gz) tar -xzf "$a" -C "$unpack_a" && tar -xzf "$b" -C "$unpack_b" ;;
  *) return 0 ;;
  esac
  list=$(cd "$unpack_a" && find . -type f | LC_ALL=C sort)
  while IFS= read -r member; do
    cmp -s "$unpack_a/$member" "$unpack_b/$member" || { echo "${member#./}"; return 0; }
  done <<<"$list"
  # The same contents: the first line where the two listings (names, order, modes, owners, times) part.
  local listing_a listing_b
  listing_a=$(listing "$a") listing_b=$(listing "$b")
  local line
  line=$(diff <(echo "$listing_a") <(echo "$listing_b") | sed -n 's/^< //p' | head -1 || true)
  if [ -n "$line" ]; then
    echo "the listing differs at: $line"
  else
    echo "(none: the archives differ in their own headers or compression)"
  fi
}

listing() {
  case $1 in
  *.deb) ar tv "$1" && dpkg-deb --ctrl-tarfile "$1" | tar -tv --full-time && dpkg-deb --fsys-tarfile "$1" | tar -tv --full-time ;;
  *.zip) zipinfo -l -T "$1" | sed 1d ;;
  *.tar.gz) tar -tvzf "$1" --full-time ;;
  esac
}

differ=0
while IFS= read -r file; do
  a=$work/first/out/$file b=$work/second/out/$file
  [ -f "$b" ] || fail "the second build made no $file"
  if ! cmp -s "$a" "$b"; then
    differ=1
    echo "reproducible test: $file differs between the two builds; first differing member: $(first_member "$a" "$b")" >&2
    if [ -n "$keep" ]; then
      mkdir -p "$keep/first" "$keep/second"
      cp "$a" "$keep/first/" && cp "$b" "$keep/second/"
    fi
    if command -v diffoscope >/dev/null; then
      diffoscope --text - "$a" "$b" 2>&1 | head -60 >&2 || true
    fi
  fi
done < <(cd "$work/first/out" && find . -type f ! -name '*.log' | sed 's|^\./||' | LC_ALL=C sort)
[ "$differ" = 0 ] || [ -z "$built" ] ||
  fail "the suite's build and the clone's differ (above); $built must be a build of ${commit:0:12}, as windows.Build and web.PageBuilds make it before this case"
[ "$differ" = 0 ] || fail "the two builds of one commit differ (above)"
echo "reproducible test: $(cd "$work/first/out" && find . -type f ! -name '*.log' | wc -l) files byte for byte the same"
