#!/usr/bin/env python3
"""Builds the framework's examples against a staged install and runs each one,
checking screenshots of what it drew.

  check_examples.py --mode cmake|pkgconfig --prefix STAGE/usr --libdir lib [--install-package]
                    --source examples/ --build DIR [--flags "-fsanitize=..."]
  check_examples.py --mode web --web-build BUILD-WEB --source examples/ --build DIR

cmake mode configures examples/ with find_package(tuvcode) through
CMAKE_PREFIX_PATH; pkgconfig mode runs examples/Makefile with PKG_CONFIG_PATH.
Neither sees the source tree: only the installed headers, libraries and
package files. Both run the programs on the current X display (run them
under scripts/xvfb-run), then add a file to an example's data folder and
check that the next build hands it to the program.

cmake mode then makes catcher's Debian package (--target catcher_deb) and
checks it (its files and dependencies; lintian, desktop-file-validate and
appstreamcli where installed); with --install-package (as root) it also
installs it with dpkg, plays it from /usr/games/catcher and purges it.

web mode installs the framework's WebAssembly build (BUILD-WEB) into a stage
of its own, builds every example with `emcmake cmake` against it (one
configure for all), serves each site on 127.0.0.1 (catcher's from its web
zip, unpacked) and runs the pages in headless Chromium (web_examples.mjs). It exits with 77 (skipped) when there
is no web build.

The examples are built from a copy of the source folder, which the
data-file check changes.
"""
import argparse
import array
import functools
import glob
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77  # ctest's SKIP_RETURN_CODE

SCALE = 2  # every example shows its 320 x 240 canvas at twice the size


def fail(msg):
    print("FAIL: " + msg, file=sys.stderr)
    sys.exit(1)


def copy_source(args):
    """The examples in a folder of the check's own, so it can change them."""
    copy = os.path.join(args.build, "source")
    shutil.rmtree(copy, ignore_errors=True)
    # Copied as new files: a build folder kept from an earlier run (one whose
    # data the data-file check changed) is brought up to date.
    shutil.copytree(args.source, copy, ignore=shutil.ignore_patterns("build", "build-*"), copy_function=shutil.copy)
    args.source = copy


def build(args):
    env = dict(os.environ)
    if args.mode == "cmake":
        cmd = ["cmake", "-S", args.source, "-B", args.build, "-DCMAKE_PREFIX_PATH=" + args.prefix,
               "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror " + args.flags]
        if args.flags:
            cmd.append("-DCMAKE_EXE_LINKER_FLAGS=" + args.flags)
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", args.build, "-j2"], check=True, stdout=subprocess.DEVNULL)
    else:
        env["PKG_CONFIG_PATH"] = os.path.join(args.prefix, args.libdir, "pkgconfig")
        # The examples must come from the staged package, not from the system.
        libs = subprocess.run(["pkg-config", "--libs-only-L", "tuvcode"], env=env, check=True,
                              capture_output=True, text=True).stdout
        if args.prefix not in os.path.realpath(libs.strip()[2:]):
            fail("pkg-config found tuvcode outside the stage: " + libs)
        subprocess.run(["make", "-C", args.source, "-j2", "OUT=" + os.path.abspath(args.build),
                        "CXXFLAGS=-O1 -Wall -Wextra -Werror " + args.flags, "LDFLAGS=" + args.flags],
                       env=env, check=True, stdout=subprocess.DEVNULL)


# ---- the screen --------------------------------------------------------------

class Shot:
    """The root window, with pixels addressed in the example's canvas units."""

    def __init__(self, window):
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                             capture_output=True).stdout
        parts = ppm.split(maxsplit=4)
        self.w, self.h = int(parts[1]), int(parts[2])
        self.rgb = parts[4]
        self.x0, self.y0 = window

    def at(self, cx, cy):
        x, y = int(self.x0 + cx * SCALE), int(self.y0 + cy * SCALE)
        i = (y * self.w + x) * 3
        return tuple(self.rgb[i:i + 3])

    def count(self, x0, y0, x1, y1, test):
        """Canvas pixels of the area (one sample per canvas unit) that pass test."""
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(self.at(x + 0.5, y + 0.5)))


def near(color, tolerance=24):
    want = ((color >> 16) & 255, (color >> 8) & 255, color & 255)
    return lambda p: all(abs(a - b) <= tolerance for a, b in zip(p, want))


def white(p):
    return min(p) > 200


class Example:
    """A running example with a document folder of its own (home, unless given)."""

    def __init__(self, args, name, extra=(), home=None, env=(), program=None):
        self.name = name
        self.tmp = None if home else tempfile.TemporaryDirectory()
        self.home = home or self.tmp.name
        env = dict(os.environ, XDG_DATA_HOME=self.home, **dict(env))
        program = program or os.path.join(args.build, name, "bin", name)
        self.out = open(os.path.join(self.home, "stdout"), "w+")
        self.err = open(os.path.join(self.home, "stderr"), "w+")
        self.proc = subprocess.Popen([program] + list(extra), cwd=self.home, env=env,
                                     stdout=self.out, stderr=self.err)
        self.window = self._find_window("tuvcode: " + name)
        # A window still being set up shows one colour: wait for a picture.
        for _ in range(50):
            s = self.shot()
            if len({s.at(x, y) for y in range(4, 240, 16) for x in range(4, 320, 16)}) > 1:
                break
            time.sleep(0.1)
        time.sleep(0.3)  # and a few frames more

    def _find_window(self, title):
        for _ in range(100):
            if self.proc.poll() is not None:
                fail("%s exited with %d before showing a window" % (self.name, self.proc.returncode))
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                               capture_output=True, text=True)
            if r.returncode == 0 and r.stdout.split():
                wid = r.stdout.split()[0]
                geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                                     capture_output=True, text=True)
                if geo.returncode == 0:  # else it went away as it was found: look again
                    g = dict(line.split("=", 1) for line in geo.stdout.split())
                    self.wid = wid
                    return int(g["X"]), int(g["Y"])
            time.sleep(0.1)
        fail(self.name + ": no window")

    def new_window(self, width):
        """The window that replaced this one (a new video mode), once it is
        width pixels wide."""
        for _ in range(100):
            self.window = self._find_window("tuvcode: " + self.name)
            geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.wid],
                                 capture_output=True, text=True).stdout
            g = dict(line.split("=", 1) for line in geo.split())
            if g.get("WIDTH") == str(width):
                return
            time.sleep(0.1)
        fail("%s: no window %d wide" % (self.name, width))

    # Keys go in through XTEST, as a keyboard's do, to the window with the
    # focus. `xdotool key --window` would not do: it presses through XTEST
    # while the window has the focus but releases with XSendEvent once the
    # press has made the window go (a new video mode, a quit), which leaves
    # the key down in the server for every program after.
    def _focused(self):
        """Waits until the window found last, or the one that replaced it,
        has the keyboard focus (the framework gives it to each new window)."""
        for _ in range(100):
            r = subprocess.run(["xdotool", "getwindowfocus", "-f"], capture_output=True, text=True)
            if r.returncode == 0 and r.stdout.strip() == self.wid:
                return
            time.sleep(0.1)
            self.window = self._find_window("tuvcode: " + self.name)
        fail("%s: its window never had the keyboard focus" % self.name)

    def key(self, key, action="key"):
        """A key pressed and let go (action "keydown" or "keyup": half of it)
        in the window."""
        self._focused()
        subprocess.run(["xdotool", action, key], check=True)

    def shot(self):
        return Shot(self.window)

    def root_point(self, cx, cy):
        return str(int(self.window[0] + cx * SCALE)), str(int(self.window[1] + cy * SCALE))

    def stdout(self):
        self.out.seek(0)
        return self.out.read()

    def wait_stdout(self, text, seconds=10):
        for _ in range(seconds * 10):
            if text in self.stdout():
                return
            time.sleep(0.1)
        fail("%s: never printed %r (got %r)" % (self.name, text, self.stdout()))

    def stderr_tail(self):
        self.err.seek(0)
        return "".join(self.err.readlines()[-15:])

    def quit(self):
        """Escape, as a user would quit; the program must end cleanly."""
        if self.proc.poll() is not None:
            fail("%s ended by itself (%d) before Escape:\n%s" % (self.name, self.proc.returncode, self.stderr_tail()))
        subprocess.run(["xdotool", "mousemove"] + list(self.root_point(1, 1)), check=True)
        self.key("Escape")
        try:
            rc = self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail(self.name + ": did not quit on Escape")
        if rc != 0:
            fail("%s exited with %d:\n%s" % (self.name, rc, self.stderr_tail()))


def expect(cond, msg):
    if not cond:
        fail(msg)


# ---- the three examples ------------------------------------------------------

def check_window(args):
    # a sound device that plays to nowhere: with no card at all, that would be
    # something wrong, and said
    ex = Example(args, "window", env={"ALSOFT_DRIVERS": "null"})
    s = ex.shot()
    ball = near(0xffd020, 40)
    expect(near(0x203040)(s.at(4, 4)), "window: background %r" % (s.at(4, 4),))
    expect(near(0x2050a0, 30)(s.at(28, 110)), "window: panel fill %r" % (s.at(28, 110),))
    expect(near(0xf0c040, 40)(s.at(20, 80)), "window: panel border %r" % (s.at(20, 80),))
    expect(s.count(16, 40, 192, 60, white) > 40, "window: no title text in the panel")
    # The row of balls is cut by the clip: none left of it, some inside.
    expect(s.count(194, 48, 207, 80, ball) == 0, "window: balls drawn outside the clip")
    expect(s.count(208, 40, 304, 96, ball) > 50, "window: no balls inside the clip")
    # The nested clip: its quarter shows the big balls, the rest of the row none.
    expect(s.count(209, 100, 255, 135, ball) > 50, "window: no balls inside the nested clip")
    expect(s.count(257, 100, 304, 136, ball) == 0, "window: balls outside the nested clip")
    expect(s.count(76, 172, 108, 220, ball) > 100, "window: no bobbing ball")
    ex.quit()
    # A framework program that sets no log level says nothing when nothing is wrong.
    env_level = os.environ.get("TUV_LOG")
    expect(env_level is not None or (ex.stdout(), ex.stderr_tail()) == ("", ""),
           "window: output on a run where nothing was wrong: %r %r" % (ex.stdout(), ex.stderr_tail()))


def button_centres(s):
    """Centres of the runs of the buttons' colour."""
    # The row with the most of it runs through the padding, above the labels.
    count, y = max((s.count(0, y, 320, y + 1, near(0x404070, 12)), y) for y in range(240))
    expect(count > 150, "gui: no buttons drawn")
    runs, start = [], None
    for x in range(321):
        inside = x < 320 and near(0x404070, 12)(s.at(x + 0.5, y + 0.5))
        if inside and start is None:
            start = x
        if not inside and start is not None:
            runs.append((start, x))
            start = None
    buttons = [r for r in runs if r[1] - r[0] > 40]
    expect(len(buttons) == 3, "gui: expected 3 buttons, found runs %r" % (runs,))
    return [((a + b) / 2, y) for a, b in buttons]


def check_gui(args):
    ex = Example(args, "gui")
    s = ex.shot()
    red = button_centres(s)[0]
    expect(s.count(0, 0, 320, 240, near(0x808080, 8)) > 2000, "gui: no grey swatch")
    expect(s.count(0, 0, 320, 240, white) > 100, "gui: no text")
    # Hover: the style sheet fades the button to its hover colour.
    subprocess.run(["xdotool", "mousemove"] + list(ex.root_point(*red)), check=True)
    time.sleep(0.6)
    s = ex.shot()
    expect(near(0x7070d0, 12)(s.at(red[0] - 30, red[1])),
           "gui: hovered button %r" % (s.at(red[0] - 30, red[1]),))
    subprocess.run(["xdotool", "click", "1"], check=True)
    ex.wait_stdout("clicked red")
    time.sleep(0.6)
    s = ex.shot()
    expect(s.count(0, 0, 320, 240, near(0xe02020, 8)) > 2000, "gui: swatch not red after the click")
    expect(s.count(0, 0, 320, 240, near(0x808080, 8)) < 100, "gui: grey swatch left after the click")
    ex.quit()


SCORES = b'{"title": "High scores", "scores": [{"name": "Ada", "score": 420},' \
         b' {"name": "Brian", "score": 380}, {"name": "Grace", "score": 7}]}'


def check_http(args):
    release = threading.Event()

    class Slow(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_GET(self):
            release.wait(40)  # the test lets the answer go once it has seen the spinner
            self.send_response(200 if self.path == "/scores.json" else 404)
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            self.wfile.write(SCORES)

        def log_message(self, *a):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Slow)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        ex = Example(args, "http", ["127.0.0.1", str(server.server_address[1]), "/scores.json"])
        dot, lit = near(0x506070, 12), white
        first = ex.shot()
        expect(first.count(130, 90, 190, 150, dot) > 20, "http: no spinner while waiting")
        time.sleep(0.4)
        second = ex.shot()
        moved = [first.at(x, y) != second.at(x, y) for y in range(90, 150) for x in range(130, 190)]
        expect(any(moved), "http: the spinner does not turn (the loop is blocked)")
        release.set()
        ex.wait_stdout("Loaded 3 scores")
        time.sleep(0.3)
        s = ex.shot()
        expect(s.count(130, 90, 190, 150, dot) == 0, "http: spinner still shown")
        rows = s.count(60, 48, 260, 114, near(0x304050, 6)) + s.count(60, 48, 260, 114, near(0x283848, 6))
        expect(rows > 4000, "http: no table of scores (%d)" % rows)
        expect(s.count(60, 48, 260, 114, lit) > 100, "http: no names in the table")
        ex.quit()
        # A page the server does not have: its 404 (whose body is still the
        # scores' JSON) is said as such, and no table is shown.
        ex = Example(args, "http", ["127.0.0.1", str(server.server_address[1]), "/missing.json"])
        ex.wait_stdout("The server answered 404")
        time.sleep(0.3)
        s = ex.shot()
        rows = s.count(60, 48, 260, 114, near(0x304050, 6)) + s.count(60, 48, 260, 114, near(0x283848, 6))
        expect(rows == 0, "http: a table of scores shown for a 404 (%d)" % rows)
        ex.quit()
    finally:
        release.set()
        server.shutdown()


BASKET = near(0xa06030, 30)


def play_button(p):
    """The Play button's colour, plain or under the pointer."""
    return near(0x3a6a3a, 10)(p) or near(0x5aa05a, 10)(p)


def recorded_peak(path):
    """Largest sample (0..1) of the WAV file the audio engine wrote: 16- or
    32-bit integers, or 32-bit floats."""
    with open(path, "rb") as f:
        riff = f.read()
    at, tag, bits, data = 12, 1, 16, b""
    while at + 8 <= len(riff):
        kind, size = riff[at:at + 4], struct.unpack("<I", riff[at + 4:at + 8])[0]
        body = riff[at + 8:at + 8 + size]
        if kind == b"fmt ":
            tag, bits = struct.unpack("<H", body[:2])[0], struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE:  # extensible: the format is the sub-format's first two bytes
                tag = struct.unpack("<H", body[24:26])[0]
        elif kind == b"data":
            data = body
        at += 8 + size + (size & 1)
    code, scale = ("f", 1.0) if tag == 3 else ("h", 32768.0) if bits == 16 else ("i", 2.0 ** 31)
    width = array.array(code).itemsize
    samples = array.array(code, data[:len(data) - len(data) % width])
    return max((abs(v) / scale for v in samples), default=0)


def check_catcher(args):
    home = tempfile.TemporaryDirectory()
    # The real audio engine, writing its mix to a file instead of a sound card.
    sound = os.path.join(home.name, "sound.wav")
    conf = os.path.join(home.name, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\ndrivers=wave\n[wave]\nfile=%s\n" % sound)
    ex = Example(args, "catcher", home=home.name, env={"ALSOFT_CONF": conf})
    ex.wait_stdout("Best score so far: 0")
    subprocess.run(["xdotool", "mousemove"] + list(ex.root_point(4, 4)), check=True)
    s = ex.shot()
    expect(s.count(0, 100, 320, 180, play_button) > 1000, "catcher: no Play button on the title screen")
    subprocess.run(["xdotool", "mousemove"] + list(ex.root_point(160, 140)) + ["click", "1"], check=True)
    time.sleep(0.3)
    s = ex.shot()
    expect(s.count(0, 100, 320, 180, play_button) == 0, "catcher: the title screen stayed after the click")
    expect(s.count(128, 200, 192, 236, BASKET) > 300, "catcher: no basket in the middle")
    ex.wait_stdout("Caught a star: score 1")  # the first star falls where the basket stands
    ex.key("Left", "keydown")
    time.sleep(0.8)
    ex.key("Left", "keyup")
    s = ex.shot()
    expect(s.count(0, 200, 80, 236, BASKET) > 300 and s.count(128, 200, 320, 236, BASKET) < 20,
           "catcher: the basket did not move left")
    for _ in range(300):
        over = re.search(r"Game over: score (\d+), best (\d+)", ex.stdout())
        if over:
            break
        time.sleep(0.1)
    expect(over, "catcher: the round never ended (%r)" % ex.stdout())
    score, best = over.groups()
    expect(int(score) >= 1 and best == score, "catcher: score %s, best %s" % (score, best))
    with open(os.path.join(home.name, "tuvcode-example-catcher", "best.txt")) as f:
        expect(f.read().strip() == best, "catcher: best score not saved")
    time.sleep(0.5)
    expect(ex.shot().count(0, 100, 320, 180, play_button) > 1000, "catcher: no title screen after the round")
    ex.quit()
    expect(recorded_peak(sound) > 0.02, "catcher: no sound in the mix")
    # The next start finds the saved best score. F switches to full screen
    # and back: the title screen is drawn again in the new window.
    again = Example(args, "catcher", home=home.name)
    again.wait_stdout("Best score so far: " + best)
    screen_w = int(subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                                  check=True).stdout.split()[0])
    for state, width in (("1", screen_w), ("0", 320 * SCALE)):
        again.key("f")
        again.wait_stdout("Full screen: " + state)
        again.new_window(width)
    time.sleep(0.5)
    expect(again.shot().count(0, 100, 320, 180, play_button) > 1000, "catcher: no title screen after full screen")
    again.quit()


def solid_png(path, w, h, rgb):
    """An opaque w x h PNG of one colour."""
    row = b"\0" + bytes((rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255, 255)) * w

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(row * h)) + chunk(b"IEND", b""))


def check_data_change(args):
    """A file added to a data folder (and named in the catalogue) reaches the
    program with the next build, with no new configure."""
    data = os.path.join(args.source, "window", "data")
    solid_png(os.path.join(data, "red-panel.png"), 48, 48, 0xc03030)
    catalogue = os.path.join(data, "data.json")
    with open(catalogue) as f:
        text = f.read()
    with open(catalogue, "w") as f:
        f.write(text.replace('"fname":"panel.png"', '"fname":"red-panel.png"'))
    if args.mode == "cmake":
        subprocess.run(["cmake", "--build", args.build, "-j2"], check=True, stdout=subprocess.DEVNULL)
    else:
        build(args)
    ex = Example(args, "window")
    s = ex.shot()
    expect(near(0xc03030, 30)(s.at(28, 110)), "data change: panel %r, not the new file's red" % (s.at(28, 110),))
    ex.quit()


# ---- catcher's Debian package ------------------------------------------------

CATCHER_FILES = [  # beside the data files, in /opt/catcher/Resources
    "/opt/catcher/bin/catcher",
    "/usr/games/catcher",
    "/usr/share/applications/catcher.desktop",
    "/usr/share/icons/hicolor/64x64/apps/catcher.png",
    "/usr/share/metainfo/org.tuvcode.catcher.metainfo.xml",
    "/usr/share/man/man6/catcher.6.gz",
    "/usr/share/doc/catcher/copyright",
    "/usr/share/doc/catcher/changelog.gz",
    "/usr/share/lintian/overrides/catcher",
]


def run_out(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def check_package(args):
    """`--target catcher_deb` makes catcher's package from the build: its
    files, the shared libraries found as dependencies, and Debian's checks
    (lintian: no error or warning, and no override but the one GLORPS has;
    its notes are listed)."""
    for f in glob.glob(os.path.join(args.build, "catcher", "*.deb")):
        os.remove(f)
    r = subprocess.run(["cmake", "--build", args.build, "--target", "catcher_deb"], capture_output=True, text=True)
    expect(r.returncode == 0, "package: --target catcher_deb failed:\n" + r.stdout + r.stderr)
    debs = glob.glob(os.path.join(args.build, "catcher", "catcher_1.0_*.deb"))
    expect(len(debs) == 1, "package: no catcher_1.0_<arch>.deb in %s/catcher" % args.build)
    deb = debs[0]
    listing = run_out(["dpkg-deb", "-c", deb])
    paths = {line.split()[5][1:].rstrip("/") for line in listing.splitlines()}
    for f in CATCHER_FILES + ["/opt/catcher/Resources/" + n for n in os.listdir(os.path.join(args.source, "catcher", "data"))]:
        expect(f in paths, "package: no %s in %s" % (f, deb))
    expect("/usr/games/catcher -> /opt/catcher/bin/catcher" in listing, "package: /usr/games/catcher is not the program's link")
    depends = run_out(["dpkg-deb", "-f", deb, "Depends"])
    for lib in ("libgl1", "libsdl1.2", "libopenal1", "libsndfile1", "libopengl0", "libc6"):
        expect(lib in depends, "package: %s missing from Depends: %s" % (lib, depends))
    fields = run_out(["dpkg-deb", "-f", deb, "Package", "Version", "Section", "Maintainer", "Description"])
    expect("Package: catcher\nVersion: 1.0\nSection: games\n" in fields and
           "Description: Catch the falling stars in a basket\n Stars fall" in fields, "package: fields\n" + fields)

    unpacked = os.path.join(args.build, "catcher-deb")
    shutil.rmtree(unpacked, ignore_errors=True)
    subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
    entry = open(os.path.join(unpacked, "usr/share/applications/catcher.desktop")).read()
    expect("Exec=/opt/catcher/bin/catcher\n" in entry and "Icon=catcher\n" in entry and "Name=Catcher\n" in entry,
           "package: desktop entry\n" + entry)
    copyright = open(os.path.join(unpacked, "usr/share/doc/catcher/copyright")).read()
    expect("LICENSE-DejaVu.txt" in copyright and "Permission is hereby granted" in copyright,
           "package: the copyright lacks the game's or the framework's licence")
    man = run_out(["man", "--warnings", "-l", os.path.join(unpacked, "usr/share/man/man6/catcher.6.gz")],
                  env=dict(os.environ, MANWIDTH="80"))
    expect("Catch the falling stars in a basket" in man, "package: manual page\n" + man)
    checks = [["desktop-file-validate", os.path.join(unpacked, "usr/share/applications/catcher.desktop")],
              ["appstreamcli", "validate", "--no-net", "--pedantic",
               os.path.join(unpacked, "usr/share/metainfo/org.tuvcode.catcher.metainfo.xml")],
              ["lintian", "--show-overrides", "--display-info", deb]]
    for cmd in checks:
        if not shutil.which(cmd[0]):
            print("package: %s is not installed (scripts/deps deb): skipped" % cmd[0])
            continue
        r = subprocess.run(cmd, capture_output=True, text=True)
        out = r.stdout + r.stderr
        if cmd[0] == "lintian":
            tags = [l for l in out.splitlines() if l[:2] in ("E:", "W:", "I:", "O:")]
            bad = [l for l in tags if l[:2] in ("E:", "W:") or
                   (l.startswith("O:") and not l.startswith("O: catcher: dir-or-file-in-opt "))]
            expect(not bad, "package: lintian:\n" + "\n".join(tags))
            for line in sorted({l for l in tags if l.startswith("I:")}):
                print("package: lintian says " + line)
        else:
            expect(r.returncode == 0, "package: %s:\n%s" % (cmd[0], out))
    shutil.rmtree(unpacked)
    print("package: %s, %d files, Depends: %s" % (os.path.basename(deb), len(paths), depends.strip()))
    return deb


def check_installed_package(args, deb):
    """As root: catcher installed with dpkg, played from its command on
    PATH with the data of /opt/catcher, then purged, leaving nothing."""
    if dpkg_status("catcher"):
        print("package: catcher is already installed on this machine: install, play and purge skipped")
        return
    try:
        r = subprocess.run(["dpkg", "-i", deb], capture_output=True, text=True)
        if r.returncode != 0:
            subprocess.run(["apt-get", "-f", "install", "-y", "-qq"], check=True, capture_output=True,
                           env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        expect(dpkg_status("catcher"), "package: catcher not installed:\n" + r.stdout + r.stderr)
        files = [f for f in run_out(["dpkg", "-L", "catcher"]).splitlines()
                 if os.path.islink(f) or not os.path.isdir(f)]
        expect(shutil.which("catcher", path="/usr/games") == "/usr/games/catcher", "package: no /usr/games/catcher")
        home = tempfile.TemporaryDirectory()
        ex = Example(args, "catcher", home=home.name, program="catcher",
                     env={"PATH": "/usr/games:" + os.environ["PATH"], "ALSOFT_DRIVERS": "null",
                          "TUV_LOG": "debug"})  # the lines saying where each file was loaded from
        ex.wait_stdout("Best score so far: 0")
        ex.err.seek(0)
        expect("loaded /opt/catcher/Resources/" in ex.err.read(), "package: no data from /opt/catcher/Resources")
        subprocess.run(["xdotool", "mousemove"] + list(ex.root_point(160, 140)) + ["click", "1"], check=True)
        ex.wait_stdout("Caught a star: score 1")
        ex.key("Escape")  # the round ends
        ex.wait_stdout("Game over: score")
        ex.quit()
        print("package: the installed catcher played from /usr/games/catcher")
    finally:
        subprocess.run(["dpkg", "--purge", "catcher"], check=True, capture_output=True)
    left = [f for f in files if os.path.lexists(f)] + [d for d in ("/opt/catcher", "/usr/share/doc/catcher")
                                                       if os.path.lexists(d)]
    expect(not dpkg_status("catcher") and not left, "package: left after purge: %r" % left)
    print("package: purged, none of its %d files left" % len(files))


def dpkg_status(name):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Status}", name], capture_output=True, text=True)
    return r.returncode == 0 and "ok installed" in r.stdout


# ---- the browser -------------------------------------------------------------

EXAMPLES = ("window", "gui", "http", "catcher")


def serve_site(site, release):
    """The site on a loopback port of its own; /scores.json (the http
    example's request) is answered once GET /release came."""

    class Site(http.server.SimpleHTTPRequestHandler):
        def do_GET(self):
            if self.path == "/release":
                release.set()
            elif self.path == "/scores.json":
                release.wait(40)
            else:
                return super().do_GET()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            self.wfile.write(SCORES if self.path == "/scores.json" else b"{}")

        def log_message(self, *a):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Site, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def unpack_web_zip(build_dir, name):
    """The example's web zip unpacked into a folder of its own: every file of
    the site, index.html at the root."""
    site = os.path.join(build_dir, name, "site")
    unpacked = os.path.join(build_dir, name + "-zip")
    shutil.rmtree(unpacked, ignore_errors=True)
    with zipfile.ZipFile(os.path.join(build_dir, name, name + "-web.zip")) as z:
        names = sorted(z.namelist())
        z.extractall(unpacked)
    expect("index.html" in names, "%s-web.zip: no index.html at its root: %r" % (name, names))
    files = sorted(os.path.relpath(os.path.join(d, f), site) for d, _, fs in os.walk(site) for f in fs)
    expect(names == files, "%s-web.zip holds %r, the site %r" % (name, names, files))
    return unpacked


def check_web(args):
    if not os.path.exists(os.path.join(args.web_build, "CMakeCache.txt")):
        print("no web build in %s: skipped" % args.web_build)
        sys.exit(SKIPPED)
    # The framework's files in a stage laid out as Emscripten's sysroot, where
    # an installed one lies; emcmake then looks in the stage first.
    stage = os.path.abspath(os.path.join(args.build, "stage"))
    shutil.rmtree(stage, ignore_errors=True)
    subprocess.run(["cmake", "--install", args.web_build, "--prefix", stage, "--component", "dev"],
                   check=True, stdout=subprocess.DEVNULL)
    copy_source(args)
    build_dir = os.path.join(args.build, "web")
    # No build type given: the framework's package makes it a release build, and says so.
    if os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        os.remove(os.path.join(build_dir, "CMakeCache.txt"))  # a type kept from the last run would hide it
    configure = subprocess.run(["emcmake", "cmake", "-S", args.source, "-B", build_dir,
                                "-DCMAKE_FIND_ROOT_PATH=" + stage],
                               check=True, capture_output=True, text=True).stdout
    expect("tuvcode: no CMAKE_BUILD_TYPE given: building the web program as Release" in configure,
           "web: configuring without a build type did not say it builds Release:\n" + configure)
    with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
        expect("CMAKE_BUILD_TYPE:STRING=Release\n" in f.read(), "web: the build type is not Release")
    subprocess.run(["cmake", "--build", build_dir, "-j2"], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, NODE_PATH="/usr/share/nodejs"))
    sites = {name: os.path.join(build_dir, name, "site") for name in EXAMPLES}
    sites["catcher"] = unpack_web_zip(build_dir, "catcher")  # catcher as a portal gets it
    release = threading.Event()
    servers = {name: serve_site(site, release) for name, site in sites.items()}
    try:
        urls = {name: "http://127.0.0.1:%d/" % srv.server_address[1] for name, srv in servers.items()}
        r = subprocess.run(["node", os.path.join(HERE, "web_examples.mjs"), json.dumps(urls)])
        if r.returncode != 0:
            fail("the web examples failed")
    finally:
        release.set()
        for srv in servers.values():
            srv.shutdown()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", choices=["cmake", "pkgconfig", "web"], required=True)
    p.add_argument("--prefix")
    p.add_argument("--web-build", help="the framework's Emscripten build folder (web mode)")
    p.add_argument("--libdir", default="lib")
    p.add_argument("--source", required=True)
    p.add_argument("--build", required=True)
    p.add_argument("--flags", default="")
    p.add_argument("--install-package", action="store_true",
                   help="cmake mode, as root: also install catcher's package, play it and purge it")
    args = p.parse_args()
    os.makedirs(args.build, exist_ok=True)
    if args.mode == "web":
        check_web(args)
        return
    if not os.environ.get("DISPLAY"):
        fail("run under scripts/xvfb-run")
    copy_source(args)
    build(args)
    for check in (check_window, check_gui, check_http, check_catcher, check_data_change):
        check(args)
        print(check.__name__ + ": ok")
    if args.mode == "cmake":
        deb = check_package(args)
        if args.install_package:
            check_installed_package(args, deb)


if __name__ == "__main__":
    main()
