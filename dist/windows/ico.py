#!/usr/bin/env python3
"""Packs square PNG icons into one Windows .ico (PNG entries, as Windows reads them since Vista).

    ico.py OUT.ico ICON.png...
"""
import struct
import sys


def main():
    out, pngs = sys.argv[1], sys.argv[2:]
    images = []
    for path in pngs:
        with open(path, "rb") as f:
            data = f.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
            sys.exit(f"ico.py: {path} is no PNG")
        w, h = struct.unpack(">II", data[16:24])
        if w != h or not 1 <= w <= 256:
            sys.exit(f"ico.py: {path} is {w}x{h}, not square up to 256")
        images.append((w, data))
    images.sort(key=lambda i: i[0])
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    entries, body = b"", b""
    for w, data in images:
        side = 0 if w == 256 else w  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        body += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(head + entries + body)


if __name__ == "__main__":
    main()
