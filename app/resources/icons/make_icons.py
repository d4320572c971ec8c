#!/usr/bin/env python3
"""Draws the tray glyph and the application icons as PNG files.

Run once by hand when the drawing changes; the PNGs are committed and
compiled into the program (tray) or installed (application icons).
Pure standard library: shapes are signed-distance functions sampled 4x4
per pixel for anti-aliasing.
"""
import math
import struct
import zlib


def png(path, size, pixel):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows.extend(pixel(x, y))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def shield_distance(u, v):
    """Signed distance (negative inside) of a shield in the unit square."""
    # Upper part: a box from v=0.12 to 0.55; lower part: a point at v=0.92.
    half = 0.34
    if v < 0.55:
        d_side = abs(u - 0.5) - half
        d_top = 0.12 - v
        return max(d_side, d_top)
    # Lower part: the sides curve in to the tip.
    t = min((v - 0.55) / (0.92 - 0.55), 1.0)
    width = half * max(math.cos(t * math.pi / 2), 0.0) ** 0.8
    return max(abs(u - 0.5) - width, v - 0.92)


def cross_distance(u, v):
    arm, half_len = 0.055, 0.17
    cu, cv = 0.5, 0.45
    d1 = max(abs(u - cu) - arm, abs(v - cv) - half_len)
    d2 = max(abs(u - cu) - half_len, abs(v - cv) - arm)
    return min(d1, d2)


def coverage(size, x, y, inside):
    hits = 0
    for sy in range(4):
        for sx in range(4):
            if inside((x + (sx + 0.5) / 4) / size, (y + (sy + 0.5) / 4) / size):
                hits += 1
    return hits / 16


def tray(size):
    stroke = 0.07
    def inside(u, v):
        d = shield_distance(u, v)
        return abs(d + stroke / 2) < stroke / 2 or cross_distance(u, v) < 0
    def pixel(x, y):
        a = coverage(size, x, y, inside)
        return (0, 0, 0, round(255 * a))
    return pixel


def app_icon(size):
    teal = (0x1D, 0x5B, 0x63)
    def in_square(u, v):
        r, m = 0.18, 0.04
        qx = max(abs(u - 0.5) - (0.5 - m - r), 0)
        qy = max(abs(v - 0.5) - (0.5 - m - r), 0)
        return math.hypot(qx, qy) < r
    def pixel(x, y):
        bg = coverage(size, x, y, in_square)
        fg = coverage(size, x, y, lambda u, v: shield_distance((u - 0.5) / 0.8 + 0.5, (v - 0.5) / 0.8 + 0.5) < 0)
        mark = coverage(size, x, y, lambda u, v: cross_distance((u - 0.5) / 0.8 + 0.5, (v - 0.5) / 0.8 + 0.5) < 0)
        white = fg * (1 - mark)
        rgb = [round(c * (1 - white) + 255 * white) for c in teal]
        return (*rgb, round(255 * bg))
    return pixel


if __name__ == "__main__":
    png("tray.png", 44, tray(44))
    for s in (32, 128, 256):
        png(f"quorvel-{s}.png", s, app_icon(s))
