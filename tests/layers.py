#!/usr/bin/env python3
"""The layers' direction: every #include "folder/File.h" in src/ names a folder at or below the including
file's own, in the order model < engine < sim, linux < ui < app. Prints each include that runs upward (or
to a folder that is no layer) and exits 1 when there is one.

    layers.py SOURCE_DIR
"""
import os
import re
import sys

RANK = {'model': 0, 'engine': 1, 'sim': 2, 'linux': 2, 'ui': 3, 'app': 4}
src = os.path.join(sys.argv[1], 'src')
wrong = []
for folder in sorted(os.listdir(src)):
    path = os.path.join(src, folder)
    if not os.path.isdir(path):
        continue
    if folder not in RANK:
        wrong.append(f'src/{folder}: a folder that is no layer')
        continue
    for dirpath, _, files in os.walk(path):
        for name in files:
            if not name.endswith(('.h', '.cpp', '.h.in')):
                continue
            file = os.path.join(dirpath, name)
            with open(file, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = re.match(r'\s*#\s*include\s+"([^"/]+)/', line)
                    if not m:
                        continue
                    target = m.group(1)
                    where = f'{os.path.relpath(file, sys.argv[1])}:{number}'
                    if target not in RANK:
                        wrong.append(f'{where}: includes "{target}/", which is no layer')
                    elif RANK[target] > RANK[folder] or (RANK[target] == RANK[folder] and target != folder):
                        wrong.append(f'{where}: {folder} includes {target}, a layer above or beside it')
for w in wrong:
    print(w)
sys.exit(1 if wrong else 0)
