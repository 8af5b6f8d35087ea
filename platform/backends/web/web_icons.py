"""The page's icons from the helicopter's pixels (whirlbeak_web_icon's rows of colours): an SVG
of one rectangle a pixel and square PNGs, each page pixel 2.4 times as tall as wide as the
window shows it, on a transparent background; and a maskable PNG, the helicopter within the
middle 80% that every mask keeps, on the page's black.

usage: web_icons.py PIXELS.txt OUT_DIR"""

import os
import struct
import sys
import zlib

ASPECT = 2.4


def png(path, size, rows, inner=None, ground=b"\0\0\0\0"):
    """inner: the side of the square the helicopter fills (size less a pixel each side when
    None); ground: the RGBA around it."""
    h, w = len(rows), len(rows[0])
    px = (inner or size - 2) / max(w, h * ASPECT)
    py = px * ASPECT
    left, top = (size - w * px) / 2, (size - h * py) / 2
    raw = bytearray()
    for v in range(size):
        raw.append(0)
        for u in range(size):
            fx, fy = (u + 0.5 - left) / px, (v + 0.5 - top) / py
            c = rows[int(fy)][int(fx)] if 0 <= fx < w and 0 <= fy < h else None
            raw += bytes.fromhex(c) + b"\xff" if c else ground

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def svg(path, rows):
    h, w = len(rows), len(rows[0])
    side = max(w, h * ASPECT) + 2
    dx, dy = (side - w) / 2, (side - h * ASPECT) / 2
    rects = []
    for y, row in enumerate(rows):
        x = 0
        while x < w:  # a run of one colour is one rectangle
            end = x
            while end < w and row[end] == row[x]:
                end += 1
            if row[x]:
                rects.append('<rect x="%g" y="%g" width="%d" height="%g" fill="#%s"/>'
                             % (dx + x, dy + y * ASPECT, end - x, ASPECT, row[x]))
            x = end
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %g %g" '
                'shape-rendering="crispEdges">%s</svg>\n' % (side, side, "".join(rects)))


def main():
    with open(sys.argv[1]) as f:
        rows = [[None if t == "-" else t for t in line.split()] for line in f if line.strip()]
    out = sys.argv[2]
    svg(os.path.join(out, "icon.svg"), rows)
    for size in (192, 512):
        png(os.path.join(out, "icon-%d.png" % size), size, rows)
    png(os.path.join(out, "icon-maskable.png"), 512, rows, inner=512 * 0.66,
        ground=b"\0\0\0\xff")


if __name__ == "__main__":
    main()
