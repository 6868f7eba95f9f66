#!/usr/bin/env python3
"""A game of one's own through tuvcode_add_game against a staged install:
builds it, runs it, then changes, adds and removes data files and checks
that `cmake --build` alone brings each change to the program.

  check_add_game.py --prefix STAGE/usr --build DIR

The program prints the data files it is asked for as the driver finds them
(beside its bin/, in Resources/). SDL's dummy video driver: no display.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--build", required=True)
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

    subprocess.run(["cmake", "-S", src, "-B", out, "-DCMAKE_PREFIX_PATH=" + args.prefix],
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
    print("tuvcode_add_game: data changes reach the program at each build")


if __name__ == "__main__":
    main()
