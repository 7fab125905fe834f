#!/bin/sh
# Packs the source the programs are built from into vantorisk-VERSION-src.tar.gz, shipped beside them.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: source_archive.sh SOURCE-FOLDER VERSION OUTPUT
#
# In a git checkout the archive is the commit checked out (git archive of HEAD), with the list of its
# files as SOURCE-FILES, so that a build from the unpacked archive packs the same files again. The
# same commit always gives the same bytes: git stamps each member with the commit's time, and gzip
# leaves out the name and time. The archive is written only when it changes.
set -eu
source=$1
version=$2
output=$3
prefix=vantorisk-$version
temporary=$output.part
list=$(mktemp -d)
trap 'rm -rf "$temporary" "$list"' EXIT
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1 && [ -n "$(git -C "$source" ls-files)" ]; then
  if [ -n "$(git -C "$source" status --porcelain --untracked-files=no)" ]; then
    echo "source_archive.sh: the tree has changes not committed; the source archive holds HEAD without them" >&2
  fi
  git -C "$source" ls-tree -r --name-only HEAD >"$list/SOURCE-FILES"
  git -C "$source" archive --format=tar --prefix="$prefix/" --add-file="$list/SOURCE-FILES" HEAD |
    gzip -9 -n >"$temporary"
elif [ -f "$source/SOURCE-FILES" ]; then
  # An unpacked source archive: the files it listed, stamped with the newest one's time.
  epoch=${SOURCE_DATE_EPOCH:-$(cd "$source" && xargs -d '\n' stat -c %Y <SOURCE-FILES | sort -n | tail -1)}
  (cd "$source" && { cat SOURCE-FILES; echo SOURCE-FILES; } | LC_ALL=C sort |
    tar --create --no-recursion --verbatim-files-from --files-from=- --transform="s|^|$prefix/|" \
      --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --mode=go-w,u+w --format=pax \
      --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime) | gzip -9 -n >"$temporary"
else
  echo "source_archive.sh: $source is neither a git checkout nor an unpacked source archive (no SOURCE-FILES)" >&2
  exit 1
fi
if ! cmp -s "$temporary" "$output"; then
  mv "$temporary" "$output"
fi
