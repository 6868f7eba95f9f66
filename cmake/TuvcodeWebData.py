#!/usr/bin/env python3
"""A game's web data in two parts (tuvcode_add_game).

TuvcodeWebData.py --data DIR --site DIR --loader JS --out JS
                  [--first NAME...] [--leave NAME...] [--offline]

The first part, <site>/index.data, holds the catalogue (data.json) and every
file named after --first (paths inside DIR); with no --first it holds the
whole data. Every other file is copied to <site>/data/ (files no longer in
DIR are removed there). Files named after --leave go into neither. The
script --out is the part list (Module.driverDataParts) followed by the
loader script, for the program's --pre-js; --offline has the loader register
the site's service worker (sw.js) and name its manifest. Outputs are rewritten only when
their bytes change, so an unchanged data folder relinks nothing.
"""
import argparse
import json
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the installed scripts
from TuvcodeSiteFiles import write_if_changed

CATALOGUE = 'data.json'
FIRST_FILE = 'index.data'
REST_FOLDER = 'data'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--data', required=True)
    ap.add_argument('--site', required=True)
    ap.add_argument('--loader', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--first', nargs='*', default=None)
    ap.add_argument('--leave', nargs='*', default=[])
    ap.add_argument('--offline', action='store_true')
    a = ap.parse_args()

    names = []
    for top, dirs, files in os.walk(a.data):
        dirs.sort()
        for f in sorted(files):
            names.append(os.path.relpath(os.path.join(top, f), a.data).replace(os.sep, '/'))
    names.sort()
    leave = set(a.leave)
    names = [n for n in names if n not in leave]
    if a.first is None:
        first = set(names)
    else:
        first = set(a.first) | {CATALOGUE}
        unknown = sorted(n for n in first if n not in names and n != CATALOGUE)
        if unknown:
            sys.exit('TuvcodeWebData: FIRST names files not in %s: %s' % (a.data, ' '.join(unknown)))

    blob = bytearray()
    first_files, rest_files = [], []
    for n in names:
        with open(os.path.join(a.data, n), 'rb') as f:
            data = f.read()
        if n in first:
            first_files.append([n, len(blob), len(blob) + len(data)])
            blob += data
        else:
            rest_files.append([n, len(data)])
            write_if_changed(os.path.join(a.site, REST_FOLDER, n), data)
    write_if_changed(os.path.join(a.site, FIRST_FILE), bytes(blob))

    # data/ holds the rest and nothing else
    rest_root = os.path.join(a.site, REST_FOLDER)
    keep = {os.path.normpath(os.path.join(rest_root, n)) for n, _ in rest_files}
    for top, dirs, files in os.walk(rest_root, topdown=False):
        for f in files:
            p = os.path.normpath(os.path.join(top, f))
            if p not in keep:
                os.remove(p)
        if top != rest_root and not os.listdir(top):
            os.rmdir(top)
    if not rest_files and os.path.isdir(rest_root) and not os.listdir(rest_root):
        os.rmdir(rest_root)

    parts = {'first': {'file': FIRST_FILE, 'size': len(blob), 'files': first_files},
             'rest': {'folder': REST_FOLDER + '/', 'files': rest_files}}
    if a.offline:
        parts['offline'] = {'worker': 'sw.js', 'manifest': 'manifest.webmanifest'}
    with open(a.loader, 'rb') as f:
        loader = f.read()
    script = b"Module['driverDataParts'] = " + json.dumps(parts, separators=(',', ':')).encode() + b';\n' + loader
    write_if_changed(a.out, script)


if __name__ == '__main__':
    main()
