#!/usr/bin/env python3
# Splits Ninja builds' time by target and by translation unit, old against new, from bench/build_abba.sh's logs.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# bench/build_breakdown.py OLD.ninja_log[,OLD2...] NEW.ninja_log[,NEW2...] [TOP]
# Each side's figures are the median over its logs. Times are each step's own seconds (compile or link),
# summed per target: at -j2 the build's wall time is about half their sum.
import re
import statistics
import sys


def steps(path):
    """The steps of one build: output -> seconds (the last entry of each output: a fresh build has one)."""
    found, edges = {}, set()
    with open(path) as log:
        for line in log:
            if line.startswith('#'):
                continue
            start, end, _, output, command = line.rstrip('\n').split('\t')
            # A step with several outputs is logged once for each: counted once.
            if (start, end, command) in edges:
                continue
            edges.add((start, end, command))
            found[output] = (int(end) - int(start)) / 1000
    return found


def target(output):
    m = re.search(r'CMakeFiles/([^/]+)\.dir/', output)
    if m:
        return m.group(1)
    # The fuzz target's objects and program, which clang makes by custom commands.
    if re.match(r'^(.*/)?fuzz/', output):
        return 'score_reader_fuzz'
    return output.split('/')[-1]


def medians(paths, key):
    runs = []
    for path in paths:
        sums = {}
        for output, seconds in steps(path).items():
            name = key(output)
            sums[name] = sums.get(name, 0) + seconds
        runs.append(sums)
    names = set().union(*runs)
    return {name: statistics.median(run.get(name, 0) for run in runs) for name in names}


def table(title, old, new, top):
    print(f'{title:<64} {"old s":>7} {"new s":>7} {"new-old":>8}')
    names = sorted(set(old) | set(new), key=lambda n: -(new.get(n, 0) - old.get(n, 0)))
    for name in names[:top]:
        o, n = old.get(name, 0), new.get(name, 0)
        print(f'{name[-64:]:<64} {o:7.1f} {n:7.1f} {n - o:+8.1f}')
    print(f'{"every step":<64} {sum(old.values()):7.1f} {sum(new.values()):7.1f} '
          f'{sum(new.values()) - sum(old.values()):+8.1f}\n')


def main():
    old, new = sys.argv[1].split(','), sys.argv[2].split(',')
    top = int(sys.argv[3]) if len(sys.argv) > 3 else 25
    table('by target', medians(old, target), medians(new, target), top)
    unit = lambda output: re.sub(r'^.*CMakeFiles/[^/]+\.dir/', '', output)
    table('by step (translation unit, link or command)', medians(old, unit), medians(new, unit), top)


main()
