"""Reads the 8-bit RGB or RGBA PNG files that Chromium's screenshots are, with the standard
library only, into rows of (r, g, b) tuples."""

import struct
import zlib


class Image:
    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows

    def pixel(self, x, y):
        return self.rows[y][x]

    def find_rect(self, color, min_width, min_height, area=None):
        """Top-left corner of the first block of exactly `color` at least min_width wide and
        min_height high, scanning rows from the top; None if there is none."""
        x0, y0, x1, y1 = area or (0, 0, self.width, self.height)
        for y in range(y0, min(y1, self.height - min_height + 1)):
            row = self.rows[y]
            x = x0
            while x < min(x1, self.width):
                if row[x] != color:
                    x += 1
                    continue
                start = x
                while x < self.width and row[x] == color:
                    x += 1
                if x - start >= min_width and all(
                        all(self.rows[yy][xx] == color for xx in (start, start + min_width - 1))
                        for yy in range(y, y + min_height)):
                    return start, y
        return None

    def dark_near(self, x, y, radius=2, limit=100):
        """Whether a dark pixel lies within radius of (x, y)."""
        for yy in range(y - radius, y + radius + 1):
            for xx in range(x - radius, x + radius + 1):
                if 0 <= xx < self.width and 0 <= yy < self.height and max(self.rows[yy][xx]) < limit:
                    return True
        return False


    def crop(self, x, y, width, height):
        return Image(width, height, [row[x:x + width] for row in self.rows[y:y + height]])

    def scaled(self, factor):
        """Each pixel as a block of factor by factor, as an OCR engine likes small text."""
        rows = []
        for row in self.rows:
            wide = [p for p in row for _ in range(factor)]
            rows.extend([wide] * factor)
        return Image(self.width * factor, self.height * factor, rows)

    def write(self, path):
        raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in self.rows)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def read(path):
    with open(path, "rb") as f:
        return decode(f.read())


def decode(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos = 8
    idat = b""
    width = height = 0
    channels = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace or color not in (2, 6):
                raise ValueError("only 8-bit RGB or RGBA, not interlaced")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    i = 0
    for _ in range(height):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return Image(width, height, rows)
