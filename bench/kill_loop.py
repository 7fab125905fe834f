#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Kills the runner with SIGKILL at random moments of saving, thousands of times over one score file,
then counts what the file holds: whole records, torn ones (cut short), glued ones (a record joined onto
the text before it) and lost ones (a save that finished, missing from the file).

Kills fall around the moment a save writes, found by watching the file in a few runs first; names are
long (about 250 bytes a record), so that many writes cross a 4096-byte page, where a kill can cut one.

Usage: bench/kill_loop.py BUILD_DIR [TRIALS] [FOLDER]
Not part of the suite: it takes minutes and its figures depend on the machine's disk.
"""
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
trials = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
folder = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="vantorisk-kill-")
runner = os.path.join(build, "vantorisk-replay")
path = os.path.join(folder, "scores.dat")
open(path, "wb").close()


PAD = 240


def command(trial):
    # A game ended at once with Esc, saved as T<trial> and a long tail with 0 points, then the farewell.
    name = ["T"] + list(str(trial)) + ["x"] * PAD
    return [runner, "--data-dir", folder, "x", "1", "wait:10", "Esc", "gap:0"] + name + ["Enter", "4"]


def run(trial, delay):
    """Starts one runner and kills it after `delay` seconds; True when it finished on its own first."""
    process = subprocess.Popen(command(trial), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    deadline = time.perf_counter() + delay
    while time.perf_counter() < deadline and process.poll() is None:
        pass
    if process.poll() is None:
        process.send_signal(signal.SIGKILL)
    out = process.communicate()[0]
    return process.returncode == 0 and out.endswith(b"ended: farewell\n")


# When a save writes, counted from the start: a few runs with the file watched closely.
moments = []
for _ in range(20):
    size = os.stat(path).st_size
    begun = time.perf_counter()
    process = subprocess.Popen(command(0), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while os.stat(path).st_size == size and process.poll() is None:
        pass
    moments.append(time.perf_counter() - begun)
    process.wait()
moments.sort()
moment = moments[len(moments) // 2]
open(path, "wb").close()

finished = set()
for trial in range(1, trials + 1):
    if run(trial, random.uniform(moment * 0.6, moment * 1.15)):
        finished.add(trial)

data = open(path, "rb").read()
lines = data.split(b"\r\n")
tail = lines.pop()  # after the last CR LF: empty unless the file ends inside a line
if tail:
    lines.append(tail)
record = re.compile(rb"T(\d+)x{%d} 0 " % PAD)
whole_records, torn, glued, found = 0, 0, 0, set()
for line in lines:
    if record.fullmatch(line):
        whole_records += 1
        found.add(int(record.fullmatch(line).group(1)))
    elif re.search(rb".T\d+x{%d} 0 $" % PAD, line):
        glued += 1
    else:
        torn += 1
lost = sorted(finished - found)
print(f"trials {trials}  finished before the kill {len(finished)}  whole records {whole_records}  "
      f"torn {torn}  glued {glued}  lost {len(lost)}  (kills from {moment * 600:.1f} to {moment * 1150:.1f} ms, the write at {moment * 1000:.1f} ms; file {len(data)} bytes)")
if lost:
    print("lost:", lost[:20])
for line in lines:
    if not record.fullmatch(line):
        print("odd line:", line[:40], "...", line[-20:], len(line), "bytes")
