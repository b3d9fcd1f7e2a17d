#!/usr/bin/env python3
"""Draws the program icon, a sheet of graph paper in the 16 VGA colours, at every size a
desktop asks for, each drawn for its size rather than scaled, so that the grid stays crisp:
vantile-N.png for N in SIZES, and vantile.svg for any other size.

  packaging/icons/make-icon.py [FOLDER]     (default: the folder of this script)

The PNGs are written here, byte for byte the same on every run (an indexed PNG with no
time stamp), so the files in the source tree can be checked against this script.
"""

import math
import os
import struct
import sys
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

PALETTE = {  # key: colour; all from the 16-colour palette; " " is transparent
    " ": None,
    ".": (0xFF, 0xFF, 0xFF),  # paper
    "+": (0xC0, 0xC0, 0xC0),  # grid
    "#": (0x80, 0x80, 0x80),  # sheet edge
    "k": (0x00, 0x00, 0x00),  # shadow
    "a": (0x00, 0x00, 0x80),  # axes
    "r": (0xFF, 0x00, 0x00),  # points
    "m": (0x80, 0x00, 0x00),  # point rim
}

# The design, in units of the 32-pixel icon: the sheet's corners, the grid's divisions, where
# the axes cross, and the three points.
SHEET = (1, 29)
DIVISIONS = 7
AXES = (2, 5)  # the vertical axis after the 2nd division, the horizontal after the 5th
POINTS = ((15.5, 15.5), (21.5, 9.5), (25.5, 17.5))


def canvas(n):
    return [[" "] * n for _ in range(n)]


def draw16():
    """16 pixels: a grid every third pixel, 2 x 2 points."""
    px = canvas(16)
    for y in range(0, 15):
        for x in range(0, 15):
            edge = x in (0, 14) or y in (0, 14)
            grid = x % 3 == 2 or y % 3 == 2
            px[y][x] = "#" if edge else ("+" if grid else ".")
    for i in range(1, 16):
        px[15][i] = "k"
        px[i][15] = "k"
    for i in range(1, 14):
        px[10][i] = "a"
        px[i][4] = "a"
    for cx, cy in ((7, 7), (10, 4), (12, 8)):
        for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1)):
            px[cy + dy][cx + dx] = "r"
    return px


def draw32():
    """32 pixels, the window icon: a grid every fourth pixel, 3 x 3 points with a rim."""
    px = canvas(32)
    for y in range(1, 30):
        for x in range(1, 30):
            edge = x in (1, 29) or y in (1, 29)
            grid = (x - 1) % 4 == 0 or (y - 1) % 4 == 0
            px[y][x] = "#" if edge else ("+" if grid else ".")
    for i in range(3, 31):
        px[30][i] = "k"
        px[i][30] = "k"
    for i in range(2, 29):
        px[21][i] = "a"
        px[i][9] = "a"
    for cx, cy in ((15, 15), (21, 9), (25, 17)):
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                px[cy + dy][cx + dx] = "r" if dx == 0 or dy == 0 else "m"
    return px


def draw_small(n):
    """22 and 24 pixels: the 16-pixel layout with one more square of grid each way."""
    px = canvas(n)
    last = n - 2  # the sheet's far edge; the shadow is the last row and column
    step = 3
    for y in range(0, last + 1):
        for x in range(0, last + 1):
            edge = x in (0, last) or y in (0, last)
            grid = x % step == 2 or y % step == 2
            px[y][x] = "#" if edge else ("+" if grid else ".")
    for i in range(1, n):
        px[n - 1][i] = "k"
        px[i][n - 1] = "k"
    axis_x, axis_y = 4, last - 4 - (last % 3)
    for i in range(1, last):
        px[axis_y][i] = "a"
        px[i][axis_x] = "a"
    f = n / 16
    for cx, cy in ((7, 7), (10, 4), (12, 8)):
        x0, y0 = round(cx * f), round(cy * f)
        for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1)):
            px[y0 + dy][x0 + dx] = "r"
    return px


def draw_large(n):
    """48 pixels and up: the 32-pixel design at its proportions, with lines and points as
    wide as the size carries, and round points with a darker rim."""
    px = canvas(n)
    f = n / 32
    lo, hi = round(SHEET[0] * f), round(SHEET[1] * f)
    edge = max(1, n // 64)
    grid_width = max(1, n // 128)
    axis_width = max(1, n // 48)
    shadow = max(1, round(f))
    lines = [lo + round(k * (hi - lo) / DIVISIONS) for k in range(1, DIVISIONS)]
    for y in range(lo, hi + 1):
        for x in range(lo, hi + 1):
            on_edge = min(x - lo, hi - x, y - lo, hi - y) < edge
            on_grid = any(0 <= x - g < grid_width or 0 <= y - g < grid_width for g in lines)
            px[y][x] = "#" if on_edge else ("+" if on_grid else ".")
    for i in range(lo + 2 * shadow, hi + shadow + 1):
        for w in range(1, shadow + 1):
            px[hi + w][i] = "k"
            px[i][hi + w] = "k"
    ax = lines[AXES[0] - 1] - (axis_width - grid_width) // 2
    ay = lines[AXES[1] - 1] - (axis_width - grid_width) // 2
    for i in range(lo + edge, hi - edge + 1):
        for w in range(axis_width):
            px[ay + w][i] = "a"
            px[i][ax + w] = "a"
    radius = 1.6 * f
    rim = max(1.0, f / 2)
    for cx, cy in POINTS:
        # On a pixel's centre, so that each point is round the same way.
        cx, cy = math.floor(cx * f) + 0.5, math.floor(cy * f) + 0.5
        for y in range(math.floor(cy - radius), math.ceil(cy + radius) + 1):
            for x in range(math.floor(cx - radius), math.ceil(cx + radius) + 1):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= radius:
                    px[y][x] = "m" if d > radius - rim else "r"
    return px


def draw(n):
    if n == 16:
        return draw16()
    if n == 32:
        return draw32()
    return draw_small(n) if n < 32 else draw_large(n)


def png(px):
    """An indexed PNG with the palette above; the same pixels always give the same bytes."""
    keys = list(PALETTE)
    index = {k: i for i, k in enumerate(keys)}
    n = len(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", n, n, 8, 3, 0, 0, 0)
    palette = b"".join(bytes(PALETTE[k] or (0, 0, 0)) for k in keys)
    alpha = bytes(0 if PALETTE[k] is None else 255 for k in keys)
    raw = b"".join(b"\x00" + bytes(index[c] for c in row) for row in px)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette)
            + chunk(b"tRNS", alpha) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    """The 32-pixel design as lines and circles, for sizes between and beyond the PNGs."""
    colour = {k: "#%02X%02X%02X" % v for k, v in PALETTE.items() if v}
    lo, hi = SHEET
    step = (hi - lo) / DIVISIONS
    grid = "".join(
        f'<path d="M{lo + k * step + 0.5:g} {lo + 1}V{hi}M{lo + 1} {lo + k * step + 0.5:g}H{hi}"/>'
        for k in range(1, DIVISIONS))
    ax, ay = lo + AXES[0] * step + 0.5, lo + AXES[1] * step + 0.5
    points = "".join(f'<circle cx="{x:g}" cy="{y:g}" r="1.4"/>' for x, y in POINTS)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <title>Vantile</title>
  <path d="M{lo + 2} {hi + 1.5}H{hi + 1.5}V{lo + 2}" fill="none" stroke="{colour['k']}"/>
  <rect x="{lo + 0.5}" y="{lo + 0.5}" width="{hi - lo}" height="{hi - lo}" fill="{colour['.']}" stroke="{colour['#']}"/>
  <g fill="none" stroke="{colour['+']}" stroke-width="1">{grid}</g>
  <path d="M{ax:g} {lo + 1}V{hi}M{lo + 1} {ay:g}H{hi}" fill="none" stroke="{colour['a']}"/>
  <g fill="{colour['r']}" stroke="{colour['m']}" stroke-width="0.6">{points}</g>
</svg>
"""


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for n in SIZES:
        with open(os.path.join(folder, f"vantile-{n}.png"), "wb") as out:
            out.write(png(draw(n)))
    with open(os.path.join(folder, "vantile.svg"), "w", encoding="utf-8") as out:
        out.write(svg())


if __name__ == "__main__":
    main()
