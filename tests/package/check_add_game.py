#!/usr/bin/env python3
"""A game of one's own through tuvcode_add_game against a staged install:
builds it, runs it, then changes, adds and removes data files and checks
that `cmake --build` alone brings each change to the program; then the
PACKAGE fields: the errors configure gives, and a package whose fields hold
characters that its documents must escape.

  check_add_game.py --prefix STAGE/usr --build DIR [--flags "-fsanitize=..."]

The program prints the data files it is asked for as the driver finds them
(beside its bin/, in Resources/). SDL's dummy video driver: no display.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

CMAKELISTS = """cmake_minimum_required(VERSION 3.16)
project(tiny LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(tuvcode 1.0 REQUIRED)
tuvcode_add_game(tiny SOURCES tiny.cpp DATA assets TITLE "Tiny & <small>" ICON icon.png)
"""

# Prints "data: <name>=<contents>" for each file named on the command line,
# or "data: <name> missing".
TINY_CPP = r"""#include <tuv_driver.h>
#include <cstdio>
int main(int argc, char **argv) {
    driver_init();
    driver_set_gamename("tiny");
    for (int i = 1; i < argc; i++) {
        std::string bytes = driver_data_load(argv[i]);
        if (bytes.empty()) printf("data: %s missing\n", argv[i]);
        else printf("data: %s=%s\n", argv[i], bytes.c_str());
    }
    driver_deinit();
    return 0;
}
"""

# The smallest PNG: one transparent pixel.
PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360000002000005000122d2b9b000"
                    "00000049454e44ae426082")


def fail(msg):
    print("FAIL: " + msg, file=sys.stderr)
    sys.exit(1)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


# ---- PACKAGE ---------------------------------------------------------------------

# Fields with characters the package's documents must carry as text: an XML
# metacharacter, a semicolon (a CMake list separator), a leading dot and a
# backslash (manual page requests), two paragraphs; the maintainer from the
# environment, as Debian's tools take it.
PACKAGE_LINE = """tuvcode_add_game(odd_one SOURCES tiny.cpp DATA assets TITLE "Odd & <one>" ICON icon.png
  PACKAGE VERSION 2.5~rc1 SUMMARY "Stack the crates; mind the gap"
  DESCRIPTION "Crates fall & stack up; clear a row to score. This sentence is long enough to be wrapped at
the width a package description takes.

.dots and back\\\\slashes stay text." LICENSE COPYING)
"""

# (what, the tuvcode_add_game line, a text the configure error must hold)
PACKAGE_ERRORS = [
    ("one-letter name", 'tuvcode_add_game(g SOURCES tiny.cpp DATA assets ICON icon.png PACKAGE VERSION 1 SUMMARY "A game" MAINTAINER "A <a@b.org>" LICENSE COPYING)',
     "is not a Debian package name"),
    ("no maintainer", 'tuvcode_add_game(gg SOURCES tiny.cpp DATA assets ICON icon.png PACKAGE VERSION 1 SUMMARY "A game" LICENSE COPYING)',
     "MAINTAINER"),
    ("no summary", 'tuvcode_add_game(gg SOURCES tiny.cpp DATA assets ICON icon.png PACKAGE VERSION 1 MAINTAINER "A <a@b.org>" LICENSE COPYING)',
     "SUMMARY is missing"),
    ("summary with the name", 'tuvcode_add_game(gg SOURCES tiny.cpp DATA assets ICON icon.png PACKAGE VERSION 1 SUMMARY "GG, a game" MAINTAINER "A <a@b.org>" LICENSE COPYING)',
     "starts with the game's"),
    ("no licence", 'tuvcode_add_game(gg SOURCES tiny.cpp DATA assets ICON icon.png PACKAGE VERSION 1 SUMMARY "A game" MAINTAINER "A <a@b.org>")',
     "LICENSE is missing"),
    ("no icon", 'tuvcode_add_game(gg SOURCES tiny.cpp DATA assets PACKAGE VERSION 1 MAINTAINER "A <a@b.org>" LICENSE COPYING)',
     "ICON is missing"),
    ("icon not square", 'tuvcode_add_game(gg SOURCES tiny.cpp DATA assets ICON wide.png PACKAGE VERSION 1 MAINTAINER "A <a@b.org>" LICENSE COPYING)',
     "must be square"),
    ("bad version", 'tuvcode_add_game(gg SOURCES tiny.cpp DATA assets ICON icon.png PACKAGE VERSION v1 MAINTAINER "A <a@b.org>" LICENSE COPYING)',
     "is not a package version"),
    ("field without PACKAGE", 'tuvcode_add_game(gg SOURCES tiny.cpp DATA assets VERSION 1)', "VERSION belongs to PACKAGE"),
]

# A 2 x 1 PNG header (enough for the size check).
WIDE_PNG = bytes.fromhex("89504e470d0a1a0a0000000d49484452000000020000000108060000003bc3c2b7")


def check_package(args, src):
    pkg_src = os.path.join(args.build, "package-src")
    shutil.rmtree(pkg_src, ignore_errors=True)
    shutil.copytree(src, pkg_src)
    write(os.path.join(pkg_src, "COPYING"), "Odd & <one> may be copied by anyone.\n")
    with open(os.path.join(pkg_src, "wide.png"), "wb") as f:
        f.write(WIDE_PNG)
    head = CMAKELISTS.split("tuvcode_add_game")[0]
    env = dict(os.environ)
    for var in ("DEBFULLNAME", "DEBEMAIL"):
        env.pop(var, None)

    for what, line, error in PACKAGE_ERRORS:
        write(os.path.join(pkg_src, "CMakeLists.txt"), head + line + "\n")
        out = os.path.join(args.build, "package-error")
        shutil.rmtree(out, ignore_errors=True)
        r = subprocess.run(["cmake", "-S", pkg_src, "-B", out, "-DCMAKE_PREFIX_PATH=" + args.prefix],
                           env=env, capture_output=True, text=True)
        if r.returncode == 0 or error not in r.stderr:
            fail("PACKAGE, %s: configure gave %d, expected an error naming %r:\n%s" % (what, r.returncode, error, r.stderr))

    write(os.path.join(pkg_src, "CMakeLists.txt"), head + PACKAGE_LINE)
    out = os.path.join(args.build, "package")
    shutil.rmtree(out, ignore_errors=True)
    env.update(DEBFULLNAME="Ann Maker", DEBEMAIL="ann@games.example.org")
    subprocess.run(["cmake", "-S", pkg_src, "-B", out, "-DCMAKE_PREFIX_PATH=" + args.prefix,
                    "-DCMAKE_CXX_FLAGS=" + args.flags, "-DCMAKE_EXE_LINKER_FLAGS=" + args.flags],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", out, "--target", "odd_one_deb"], check=True, capture_output=True)
    deb = os.path.join(out, "odd_one", "odd-one_2.5~rc1_%s.deb" % subprocess.run(
        ["dpkg", "--print-architecture"], check=True, capture_output=True, text=True).stdout.strip())
    if not os.path.isfile(deb):
        fail("PACKAGE: no %s" % deb)
    control = subprocess.run(["dpkg-deb", "-f", deb, "Maintainer", "Description"], check=True,
                             capture_output=True, text=True).stdout
    want = ("Maintainer: Ann Maker <ann@games.example.org>\n"
            "Description: Stack the crates; mind the gap\n"
            " Crates fall & stack up; clear a row to score. This sentence is long\n"
            " enough to be wrapped at the width a package description takes.\n"
            " .\n"
            " .dots and back\\slashes stay text.\n")
    if control != want:
        fail("PACKAGE: control fields\n%s\nexpected\n%s" % (control, want))

    unpacked = os.path.join(args.build, "package-deb")
    shutil.rmtree(unpacked, ignore_errors=True)
    subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
    meta = os.path.join(unpacked, "usr/share/metainfo/org.example.games.odd_one.metainfo.xml")
    root = ET.parse(meta).getroot()
    paras = [" ".join(p.text.split()) for p in root.find("description")]
    if (root.findtext("name"), root.findtext("summary"), root.findtext("developer_name")) != \
            ("Odd & <one>", "Stack the crates; mind the gap", "Ann Maker") or paras != [
            "Crates fall & stack up; clear a row to score. This sentence is long enough to be wrapped at the "
            "width a package description takes.", ".dots and back\\slashes stay text."]:
        fail("PACKAGE: metainfo\n" + open(meta).read())
    entry = open(os.path.join(unpacked, "usr/share/applications/odd_one.desktop")).read()
    if "Name=Odd & <one>\n" not in entry or "Exec=/opt/odd_one/bin/odd_one\n" not in entry:
        fail("PACKAGE: desktop entry\n" + entry)
    man = subprocess.run(["man", "--warnings", "-l", os.path.join(unpacked, "usr/share/man/man6/odd_one.6.gz")],
                         env=dict(os.environ, MANWIDTH="200"), capture_output=True, text=True)
    text = " ".join(man.stdout.split())
    if man.stderr or "odd_one - Stack the crates; mind the gap" not in text or \
            ".dots and back\\slashes stay text." not in text:
        fail("PACKAGE: manual page\n%s%s" % (man.stdout, man.stderr))
    for cmd in (["desktop-file-validate", os.path.join(unpacked, "usr/share/applications/odd_one.desktop")],
                ["appstreamcli", "validate", "--no-net", meta]):
        if shutil.which(cmd[0]):
            r = subprocess.run(cmd, capture_output=True, text=True)
            if r.returncode != 0:
                fail("PACKAGE: %s\n%s%s" % (cmd[0], r.stdout, r.stderr))
    print("tuvcode_add_game PACKAGE: fields reach the package as text; missing ones are named at configure")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--flags", default="", help="compiler and linker flags the staged build used")
    args = ap.parse_args()
    src = os.path.join(args.build, "src")
    out = os.path.join(args.build, "out")
    shutil.rmtree(args.build, ignore_errors=True)
    write(os.path.join(src, "CMakeLists.txt"), CMAKELISTS)
    write(os.path.join(src, "tiny.cpp"), TINY_CPP)
    write(os.path.join(src, "assets", "data.json"), "{}")
    write(os.path.join(src, "assets", "level.txt"), "one")
    write(os.path.join(src, "assets", "old.txt"), "going")
    with open(os.path.join(src, "icon.png"), "wb") as f:
        f.write(PNG)

    subprocess.run(["cmake", "-S", src, "-B", out, "-DCMAKE_PREFIX_PATH=" + args.prefix,
                    "-DCMAKE_CXX_FLAGS=" + args.flags, "-DCMAKE_EXE_LINKER_FLAGS=" + args.flags],
                   check=True, stdout=subprocess.DEVNULL)

    def build():
        subprocess.run(["cmake", "--build", out], check=True, stdout=subprocess.DEVNULL)

    def run(*names):
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", ALSOFT_DRIVERS="null",
                   XDG_DATA_HOME=os.path.join(args.build, "home"))
        res = subprocess.run([os.path.join(out, "tiny", "bin", "tiny")] + list(names), env=env,
                             check=True, capture_output=True, text=True)
        return [l[6:] for l in res.stdout.splitlines() if l.startswith("data: ")]

    def expect(got, want, what):
        if got != want:
            fail("%s: the program saw %s, expected %s" % (what, got, want))

    build()
    expect(run("level.txt", "old.txt"), ["level.txt=one", "old.txt=going"], "first build")
    if not os.path.isfile(os.path.join(out, "tiny", "icon.png")):
        fail("ICON is not beside bin/ and Resources/")

    # A changed file (edited now), a new file in a new folder (with an old
    # date, as a copy that keeps its date has) and a removed file.
    old = time.time() - 3600
    assets = os.path.join(src, "assets")

    def add_old(path, text):
        write(path, text)
        os.utime(path, (old, old))

    steps = [
        ("changed", lambda: write(os.path.join(assets, "level.txt"), "two"), "level.txt", "level.txt=two"),
        ("new", lambda: add_old(os.path.join(assets, "more", "extra.txt"), "new"), "more/extra.txt",
         "more/extra.txt=new"),
        ("removed", lambda: os.remove(os.path.join(assets, "old.txt")), "old.txt", "old.txt missing"),
    ]
    for what, change, name, want in steps:
        time.sleep(1.1)  # a coarse file system clock must see the edit as newer
        change()
        build()
        expect(run(name), [want], what + " data file")
    check_package(args, src)
    print("tuvcode_add_game: data changes reach the program at each build")


if __name__ == "__main__":
    main()
