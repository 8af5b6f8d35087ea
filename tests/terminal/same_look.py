#!/usr/bin/env python3
"""Whether two captures of a tmux pane (capture-pane -e -p) look the same, cell by cell: each
eighth by eighth of a cell in the same colour, as its symbol covers it with ink or leaves it paper.
So a blank's ink is not seen, and a block symbol looks like its complement with the colours
swapped; other symbols must be the same, in the same colours. Prints the first difference and
exits 1 when they differ. With --shows, whether some part of some cell of the capture is seen
in the colour given as in a colour code (5;124 for pen 124, 2;170;0;0 for that RGB).

usage: same_look.py CAPTURE_A CAPTURE_B
       same_look.py --shows COLOUR CAPTURE
"""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def cells(path):
    """The pane as rows of (symbol, ink, paper); colours as tmux wrote them, None the default."""
    rows = []
    ink = paper = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            row, at = [], 0
            while at < len(line):
                m = SGR.match(line, at)
                if not m:
                    row.append((line[at], ink, paper))
                    at += 1
                    continue
                at = m.end()
                p = [int(x) if x else 0 for x in re.split("[;:]", m.group(1))]
                i = 0
                while i < len(p):
                    n = p[i]
                    if n == 0:
                        ink = paper = None
                    elif n in (38, 48) and i + 1 < len(p):
                        mode = p[i + 1]
                        value = tuple(p[i + 2:i + 5]) if mode == 2 else ("pen", p[i + 2])
                        i += 4 if mode == 2 else 2
                        if n == 38:
                            ink = value
                        else:
                            paper = value
                    elif n == 39:
                        ink = None
                    elif n == 49:
                        paper = None
                    elif 30 <= n <= 37 or 90 <= n <= 97:
                        ink = ("pen", n - 30 if n < 90 else n - 82)
                    elif 40 <= n <= 47 or 100 <= n <= 107:
                        paper = ("pen", n - 40 if n < 100 else n - 92)
                    i += 1
            rows.append(row)
    return rows


def rows_mask(a, b):
    return {(y, x) for y in range(a, b) for x in range(8)}


def cols_mask(a, b):
    return {(y, x) for y in range(8) for x in range(a, b)}


def coverage(ch):
    """The eighths a block symbol inks, or None for other symbols."""
    c = ord(ch)
    ul, ur = rows_mask(0, 4) & cols_mask(0, 4), rows_mask(0, 4) & cols_mask(4, 8)
    ll, lr = rows_mask(4, 8) & cols_mask(0, 4), rows_mask(4, 8) & cols_mask(4, 8)
    if ch == " ":
        return set()
    if c == 0x2580:
        return rows_mask(0, 4)
    if 0x2581 <= c <= 0x2588:
        return rows_mask(8 - (c - 0x2580), 8)
    if 0x2589 <= c <= 0x258F:
        return cols_mask(0, 8 - (c - 0x2588))
    if c == 0x2590:
        return cols_mask(4, 8)
    if c == 0x2594:
        return rows_mask(0, 1)
    if c == 0x2595:
        return cols_mask(7, 8)
    quads = [ll, lr, ul, ul | ll | lr, ul | lr, ul | ur | ll, ul | ur | lr, ur, ur | ll, ur | ll | lr]
    if 0x2596 <= c <= 0x259F:
        return quads[c - 0x2596]
    return None


def look(cell):
    ch, ink, paper = cell
    cov = coverage(ch)
    if cov is None:
        return cell
    return tuple(ink if (y, x) in cov else paper for y in range(8) for x in range(8))


def shows(colour, path):
    p = [int(x) for x in colour.split(";")]
    want = ("pen", p[1]) if p[0] == 5 else tuple(p[1:4])
    return any(want in look(cell) for row in cells(path) for cell in row)


def main():
    if sys.argv[1] == "--shows":
        return 0 if shows(sys.argv[2], sys.argv[3]) else 1
    a, b = cells(sys.argv[1]), cells(sys.argv[2])
    blank = (" ", None, None)
    for r in range(max(len(a), len(b))):
        ra = a[r] if r < len(a) else []
        rb = b[r] if r < len(b) else []
        for c in range(max(len(ra), len(rb))):
            ca = ra[c] if c < len(ra) else blank
            cb = rb[c] if c < len(rb) else blank
            if look(ca) != look(cb):
                print(f"row {r + 1}, column {c + 1}: {ca} against {cb}", file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
