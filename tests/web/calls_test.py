#!/usr/bin/env python3
# Checks device/web/calls.txt, the names of the page's scripts the program uses from C++, both ways: each
# name the C++ side uses is listed, each listed name is used, and each is named in the header of the script
# that defines it, under "Called by the program", and defined there; every member a header names exists.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: calls_test.py SOURCE_DIR
import re
import sys
from pathlib import Path

root = Path(sys.argv[1])
web = root / 'device' / 'web'
faults = []

listed = [line.strip() for line in (web / 'calls.txt').read_text().splitlines()
          if line.strip() and not line.startswith('#')]

# What the C++ side uses: the page's objects' members and the window's hooks, in the JavaScript written
# into the C++ (EM_JS, EM_ASYNC_JS, EM_ASM) and in the library its flush calls.
name = re.compile(r'\b(Module\.vantorisk\w*(?:\.\w+)?|window\.vantorisk\w+)')
used = {}
program = sorted(web.glob('*.cpp')) + sorted(web.glob('*.h')) + [root / 'entry' / 'web_main.cpp', web / 'web_library.js']
for path in program:
    for number, line in enumerate(path.read_text().splitlines(), 1):
        for match in name.finditer(re.sub(r'(^|\s)//.*', '', line)):  # a comment's mention is no use
            where = f'{path.relative_to(root)}:{number}'
            if match.group(1).count('.') < 2 and match.group(1).startswith('Module.'):
                faults.append(f'{where} uses {match.group(1)} whole: name the member it uses')
            used.setdefault(match.group(1), where)

for each, where in used.items():
    if each not in listed:
        faults.append(f'{each} is used by the program ({where}) but is not in device/web/calls.txt')
for each in listed:
    if each not in used:
        faults.append(f'{each} is in device/web/calls.txt but the program never uses it')


# Each service's header: "// Module.NAME", then lines "// Called by the program (calls.txt): a, b." and the
# like, a line that goes on starting "//   ". Returns {object: (file, {heading: [members]})}.
def headers():
    found = {}
    for path in sorted(web.glob('*.js')):
        lines = path.read_text().splitlines()
        for i, line in enumerate(lines):
            match = re.fullmatch(r'// (Module\.vantorisk\w*)', line)
            if not match:
                continue
            parts = {}
            j = i + 1
            while j < len(lines) and re.match(r'// [A-Z][^:]*: ', lines[j]):
                heading, text = lines[j][3:].split(': ', 1)
                heading = re.sub(r'\s*\(.*\)', '', heading)
                j += 1
                while j < len(lines) and lines[j].startswith('//   '):
                    text += ' ' + lines[j][5:]
                    j += 1
                text = re.sub(r'\([^)]*\)', '', text).split(';')[0].rstrip('.')
                parts[heading] = [m for m in re.split(r',\s*|\s+and\s+', text.strip())
                                  if re.fullmatch(r'\w+', m) and m != 'none']
            found[match.group(1)] = (path, parts)
    return found


services = headers()
for each in listed:
    if each.startswith('window.'):
        # A hook the program calls only when a test has set it.
        if not any(f'{each} =' in test.read_text() for test in (root / 'tests' / 'web').glob('*.mjs')):
            faults.append(f'{each} is in device/web/calls.txt but no test in tests/web/ sets it')
        continue
    owner, member = each.rsplit('.', 1)
    if owner not in services:
        faults.append(f'{each} is in device/web/calls.txt but no script of device/web/ has a header for {owner}')
    elif member not in services[owner][1].get('Called by the program', []):
        faults.append(f"{each} is in device/web/calls.txt but not under 'Called by the program' in "
                      f"{services[owner][0].relative_to(root)}")
for owner, (path, parts) in services.items():
    text = path.read_text()
    for member in parts.get('Called by the program', []):
        if f'{owner}.{member}' not in listed:
            faults.append(f"{path.relative_to(root)} says the program calls {owner}.{member}, which "
                          'device/web/calls.txt does not list')
    for heading, members in parts.items():
        for member in members:
            if not re.search(rf'(\.{member}\s*=[^=]|^\s+{member}\s*:)', text, re.M):
                faults.append(f"{path.relative_to(root)} names {member} under '{heading}', which it never defines")

for fault in faults:
    print(f'calls: {fault}', file=sys.stderr)
if faults:
    sys.exit(1)
print(f'calls: the {len(listed)} names in device/web/calls.txt are the ones the program uses, each in its '
      f"script's header")
