#!/usr/bin/env python3
"""Checks the captures of one run: each is whole and valid, and they agree on when the run ended.

usage: check_captures.py [--png FILE] [--wav FILE] [--trace FILE [--reason REASON]]
Without --reason the trace must have no end line (a run ended by a fault of its surroundings).
Exits 1 with one line per fault on standard error.
"""
import argparse
import glob
import os
import struct
import sys
import zlib

faults = []


def fault(msg):
    faults.append(msg)


def check_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return fault(f"{path}: no PNG signature")
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        if pos + 8 > len(data):
            return fault(f"{path}: truncated chunk header at {pos}")
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        crc = data[pos + 8 + n:pos + 12 + n]
        if len(body) != n or len(crc) != 4:
            return fault(f"{path}: truncated {kind!r} chunk")
        if struct.unpack(">I", crc)[0] != zlib.crc32(kind + body):
            return fault(f"{path}: bad CRC in {kind!r}")
        chunks.append(kind)
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        if kind == b"IDAT":
            idat += body
        pos += 12 + n
    if not chunks or chunks[0] != b"IHDR" or chunks[-1] != b"IEND":
        return fault(f"{path}: chunks {chunks}, want IHDR first and IEND last")
    if (w, h) != (640, 200):
        return fault(f"{path}: {w}x{h}, want 640x200")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    row = 1 + (w * channels * depth + 7) // 8
    try:
        pixels = zlib.decompress(idat)
    except zlib.error as e:
        return fault(f"{path}: image data does not inflate: {e}")
    if len(pixels) != row * h:
        fault(f"{path}: {len(pixels)} bytes of rows, want {row * h}")


def trace_lines(path):
    lines = open(path).read().split("\n")
    if lines[-1] != "":
        fault(f"{path}: the last line has no line end")
    out = []
    for k, line in enumerate(lines[:-1], 1):
        f = line.split(" ", 1)
        try:
            out.append((float(f[0]), f[1]))
        except (ValueError, IndexError):
            fault(f"{path}:{k}: not 'TIME EVENT': {line!r}")
    return out


def check_trace(path, reason):
    events = trace_lines(path)
    if not events:
        fault(f"{path}: empty")
        return None
    times = [t for t, _ in events]
    if times != sorted(times):
        fault(f"{path}: times go backwards")
    ends = sum(1 for _, e in events if e.startswith("end "))
    if reason is None:
        if ends:
            fault(f"{path}: an end line, want none: '{events[-1][1]}'")
        return None  # the end itself is not in the trace
    if events[-1][1] != "end " + reason:
        fault(f"{path}: last line '{events[-1][1]}', want 'end {reason}'")
    if ends != 1:
        fault(f"{path}: more than one end line")
    return events[-1][0]


def check_wav(path, end_ms):
    data = open(path, "rb").read()
    if len(data) < 44:
        return fault(f"{path}: {len(data)} bytes, shorter than a WAV header")
    riff, riff_size, wave, fmt, fmt_size = struct.unpack("<4sI4s4sI", data[:20])
    tag, ch, rate, bps, align, bits = struct.unpack("<HHIIHH", data[20:36])
    dtag, dsize = struct.unpack("<4sI", data[36:44])
    if (riff, wave, fmt, dtag) != (b"RIFF", b"WAVE", b"fmt ", b"data"):
        return fault(f"{path}: not a plain RIFF WAVE header")
    if riff_size != len(data) - 8:
        fault(f"{path}: RIFF size {riff_size}, file holds {len(data) - 8}")
    if dsize != len(data) - 44:
        fault(f"{path}: data size {dsize}, file holds {len(data) - 44}")
    if (fmt_size, tag, ch, rate, bps, align, bits) != (16, 1, 1, 48000, 96000, 2, 16):
        fault(f"{path}: format {(fmt_size, tag, ch, rate, bps, align, bits)}, want 48 kHz 16-bit mono PCM")
    if end_ms is not None:
        dur = dsize / 2 / 48.0
        if abs(dur - end_ms) > 2.0:
            fault(f"{path}: lasts {dur:.3f} ms, the trace ends at {end_ms:.3f} ms")
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--png", action="append", default=[])
    ap.add_argument("--wav")
    ap.add_argument("--trace")
    ap.add_argument("--reason")
    a = ap.parse_args()
    end_ms = None
    files = a.png + [f for f in (a.wav, a.trace) if f]
    for f in files:
        if not os.path.isfile(f):
            fault(f"{f}: missing")
        # A temporary file beside the target means a capture was never completed or removed.
        left = glob.glob(glob.escape(f) + ".??????")
        if left:
            fault(f"{f}: temporary files left behind: {left}")
    if faults:
        return report()
    if a.trace:
        end_ms = check_trace(a.trace, a.reason)
    for p in a.png:
        check_png(p)
    if a.wav:
        check_wav(a.wav, end_ms)
    return report()


def report():
    for f in faults:
        print("capture fault: " + f, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
