#!/usr/bin/env python3
"""Writes the program icon, a sheet of graph paper in the 16 VGA colours, as XPM at 32 x 32
and, redrawn rather than shrunk so the grid survives, at 16 x 16.

Run from this folder; then make the PNGs with ImageMagick:
  convert vantile-32.xpm vantile-32.png
  convert vantile-16.xpm vantile-16.png
  convert vantile-32.xpm -scale 400% vantile-128.png
"""

SIZE = 32
PALETTE = {  # key: colour; all from the 16-colour palette
    " ": "None",
    ".": "#FFFFFF",  # paper
    "+": "#C0C0C0",  # grid
    "#": "#808080",  # sheet edge
    "k": "#000000",  # shadow
    "a": "#000080",  # axes
    "r": "#FF0000",  # points
    "m": "#800000",  # point rim
}


def draw16():
    px = [[" "] * 16 for _ in range(16)]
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


def draw():
    px = [[" "] * SIZE for _ in range(SIZE)]
    # Sheet from (1,1) to (29,29) with a shadow to the right and below.
    for y in range(1, 30):
        for x in range(1, 30):
            edge = x in (1, 29) or y in (1, 29)
            grid = (x - 1) % 4 == 0 or (y - 1) % 4 == 0
            px[y][x] = "#" if edge else ("+" if grid else ".")
    for i in range(3, 31):
        px[30][i] = "k"
        px[i][30] = "k"
    # Axes through (9, 21).
    for i in range(2, 29):
        px[21][i] = "a"
        px[i][9] = "a"
    # Three points, 3 x 3 with a darker rim.
    for cx, cy in ((15, 15), (21, 9), (25, 17)):
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                px[cy + dy][cx + dx] = "r" if dx == 0 or dy == 0 else "m"
    return px


def write(name, px):
    size = len(px)
    lines = ["/* XPM */", f"static const char *vantile_{size}[] = {{",
             f'"{size} {size} {len(PALETTE)} 1",']
    lines += [f'"{k} c {v}",' for k, v in PALETTE.items()]
    lines += [f'"{"".join(row)}",' for row in px]
    lines[-1] = lines[-1].rstrip(",")
    lines.append("};")
    with open(name, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


def main():
    write("vantile-32.xpm", draw())
    write("vantile-16.xpm", draw16())


if __name__ == "__main__":
    main()
