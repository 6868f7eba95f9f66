#!/usr/bin/env python3
"""Makes the catcher example's pictures and sounds, and their entries in
data/data.json (other entries, such as the font, are kept), and its icon,
icon.png.

  python3 make_data.py

Everything is computed here from shapes and tones, with nothing random, so
every run writes the same bytes. Only Python's standard library is used:
PNG is zlib-compressed rows, WAV is the standard `wave` module.
"""
import json
import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
RATE = 22050  # sound sample rate: mono, 16 bits


# ---- pictures ----------------------------------------------------------------

def write_png(path, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a), 0..255; straight (not premultiplied) alpha."""
    rows = b"".join(b"\0" + bytes(c for x in range(w) for c in pixel(x, y)) for y in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def coverage(inside, x, y, n=4):
    """Share of an n x n grid of points inside the pixel at (x, y): smooth edges."""
    hits = sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n) for j in range(n) for i in range(n))
    return hits / (n * n)


def in_star(px, py, cx=16, cy=16, outer=15, inner=6.5):
    """A five-pointed star, one point up."""
    dx, dy = px - cx, py - cy
    r = math.hypot(dx, dy)
    if r > outer:
        return False
    a = (math.atan2(dx, -dy) + 2 * math.pi) % (2 * math.pi / 5)  # angle within one point
    t = abs(a - math.pi / 5) / (math.pi / 5)  # 1 at a tip, 0 between tips
    return r <= inner + (outer - inner) * t  # from the inner corner out to the tip


def in_basket(px, py):
    """A basket 64 x 32 seen from the side: wider at the top, with a rim."""
    if not 6 <= py <= 30:
        return False
    slope = (py - 6) / 24 * 8  # the sides lean in by 8 at the bottom
    return 2 + slope <= px <= 62 - slope


ART_W, ART_H = 128, 64  # the texture: a star at (0, 0) 32 x 32, the basket at (0, 32) 64 x 32


def art_pixel(x, y):
    if x < 32 and y < 32:
        # white, so the game can tint each star its own colour
        a = coverage(in_star, x, y)
        return 255, 255, 255, round(255 * a)
    if x < 64 and 32 <= y < 64:
        a = coverage(lambda px, py: in_basket(px, py - 32), x, y)
        weave = 0.85 if ((x // 4) + ((y - 32) // 4)) % 2 else 1.0  # a woven look
        rim = (y - 32) <= 9
        r, g, b = (0xd0, 0x90, 0x50) if rim else (0xa0, 0x60, 0x30)
        return round(r * weave), round(g * weave), round(b * weave), round(255 * a)
    return 0, 0, 0, 0


ICON_SIZE = 64  # the menu's icon (icon.png beside data/): a star over the basket


def icon_pixel(x, y):
    star = coverage(lambda px, py: in_star(px, py, 32, 22, 18, 8), x, y)
    basket = coverage(lambda px, py: in_basket(px, py - 30), x, y)
    tile = coverage(lambda px, py: math.hypot(px - 32, py - 32) <= 31.5, x, y)
    bg = (0x20, 0x30, 0x50)
    if basket > 0:
        bg = tuple(round(c * (1 - basket) + w * basket) for c, w in zip(bg, (0xa0, 0x60, 0x30)))
    r, g, b = (round(c * (1 - star) + w * star) for c, w in zip(bg, (0xff, 0xd0, 0x20)))
    return r, g, b, round(255 * max(tile, star))


# ---- sounds ------------------------------------------------------------------

def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", round(max(-1, min(1, s)) * 32000)) for s in samples))


def tone(freq, seconds, volume=0.6, decay=6.0):
    """A plucked tone: a sine with a few harmonics, fading out."""
    n = int(RATE * seconds)
    return [volume * math.exp(-decay * i / RATE) *
            (math.sin(2 * math.pi * freq * i / RATE) + 0.3 * math.sin(4 * math.pi * freq * i / RATE))
            for i in range(n)]


def catch_sound():
    """Two quick rising notes."""
    return tone(880, 0.08, decay=20) + tone(1320, 0.18, decay=18)


def miss_sound():
    """A low falling buzz."""
    n = int(RATE * 0.3)
    out, phase = [], 0.0
    for i in range(n):
        phase += 2 * math.pi * (220 - 120 * i / n) / RATE
        out.append(0.5 * (1 - i / n) * (1 if math.sin(phase) > 0 else -1) * 0.6)
    return out


def music():
    """Four bars of a calm arpeggio at 120 beats a minute: an 8-second loop."""
    notes = [261.63, 329.63, 392.00, 523.25, 392.00, 329.63, 261.63, 196.00] * 2  # C major
    notes += [220.00, 261.63, 329.63, 440.00, 329.63, 261.63, 220.00, 164.81] * 2  # A minor
    step = RATE // 4  # eighth notes
    out = [0.0] * (step * len(notes))
    for k, f in enumerate(notes):
        for i, s in enumerate(tone(f, 0.5, volume=0.35, decay=5)):
            j = k * step + i
            out[j % len(out)] += s  # the tail of the last note wraps round: a seamless loop
    return out


def main():
    write_png(os.path.join(DATA, "art.png"), ART_W, ART_H, art_pixel)
    write_png(os.path.join(HERE, "icon.png"), ICON_SIZE, ICON_SIZE, icon_pixel)
    write_wav(os.path.join(DATA, "catch.wav"), catch_sound())
    write_wav(os.path.join(DATA, "miss.wav"), miss_sound())
    write_wav(os.path.join(DATA, "music.wav"), music())

    path = os.path.join(DATA, "data.json")
    catalogue = json.load(open(path)) if os.path.exists(path) else {}
    catalogue.update({
        "art": {"fname": "art.png", "rect": {"x": 0, "y": 0, "w": ART_W, "h": ART_H}},
        "star": {"texture": "art", "rect": {"x": 0, "y": 0, "w": 32, "h": 32},
                 "shape": {"x": 0, "y": 0, "w": 24, "h": 24}},
        "basket": {"texture": "art", "rect": {"x": 0, "y": 32, "w": 64, "h": 32},
                   "shape": {"x": 0, "y": 0, "w": 64, "h": 32}},
        "catch": {"fname": "catch.wav"},
        "miss": {"fname": "miss.wav"},
        "music": {"fname": "music.wav"},
    })
    with open(path, "w") as f:
        f.write("{\n" + ",\n".join("%s: %s" % (json.dumps(k), json.dumps(v, sort_keys=True, separators=(",", ":")))
                                   for k, v in sorted(catalogue.items())) + "\n}\n")


if __name__ == "__main__":
    main()
