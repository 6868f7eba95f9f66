#!/usr/bin/env python3
"""The offline files of a game's site (tuvcode_add_game OFFLINE).

TuvcodeWebOffline.py --site DIR --worker JS --name TEXT [--icon PNG-in-site]

Writes <site>/manifest.webmanifest (the name, the icon, full screen,
landscape) and <site>/sw.js, the service worker template --worker with the
site's files and a digest of their contents as its version: every build with
other contents is a new version, and an unchanged build writes the same
worker (which the browser then leaves as it is).
"""
import argparse
import hashlib
import json
import os
import struct
import sys

sys.dont_write_bytecode = True  # nothing written beside the installed scripts
from TuvcodeSiteFiles import write_if_changed

MANIFEST = 'manifest.webmanifest'
WORKER = 'sw.js'


def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    if head[:8] != b'\x89PNG\r\n\x1a\n':
        return None
    return struct.unpack('>II', head[16:24])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--site', required=True)
    ap.add_argument('--worker', required=True)
    ap.add_argument('--name', required=True)
    ap.add_argument('--icon')
    a = ap.parse_args()

    manifest = {'name': a.name, 'short_name': a.name, 'start_url': './', 'scope': './',
                'display': 'fullscreen', 'orientation': 'landscape',
                'background_color': '#000000', 'theme_color': '#000000', 'icons': []}
    if a.icon:
        size = png_size(os.path.join(a.site, a.icon))
        if size:
            manifest['icons'].append({'src': a.icon, 'sizes': '%dx%d' % size, 'type': 'image/png'})
    write_if_changed(os.path.join(a.site, MANIFEST), json.dumps(manifest, indent=1) + '\n')

    files = []
    for top, dirs, names in os.walk(a.site):
        dirs.sort()
        for n in names:
            rel = os.path.relpath(os.path.join(top, n), a.site).replace(os.sep, '/')
            if rel != WORKER and not rel.endswith('.tmp'):
                files.append(rel)
    files.sort()
    digest = hashlib.sha256()
    for rel in files:
        digest.update(rel.encode() + b'\0')
        with open(os.path.join(a.site, rel), 'rb') as f:
            digest.update(hashlib.sha256(f.read()).digest())
    with open(a.worker) as f:
        worker = f.read()
    worker = worker.replace('@VERSION@', digest.hexdigest()[:16]).replace('@FILES@', json.dumps(files))
    write_if_changed(os.path.join(a.site, WORKER), worker)


if __name__ == '__main__':
    main()
