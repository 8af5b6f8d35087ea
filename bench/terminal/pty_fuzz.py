#!/usr/bin/env python3
"""Hostile input for the terminal mode, for as long as asked: whirlbeak runs on a pseudo-terminal
with every capture on (trace, WAV, recording, screenshot), under a random TERM and locale, and is
sent bursts of bytes such as pastes, line noise and terminals' reports give (escape sequences cut
and mixed: CSI with intermediate bytes and private markers, long parameter lists, 8-bit C1
controls, control strings with and without their end, national letters in UTF-8), then ESC until
it ends. Ctrl+C and Ctrl+Z (the terminal's own interrupt and suspend characters) are never sent.

A run passes when the program ends with 0 (an ESC among the bytes may quit early) or, if it has
not ended 5 s after the last ESC, with 143 on SIGTERM; the terminal's modes are back and no
temporary file is left. Anything else is a failure: its bytes are kept in WORKDIR/fail-N.bin
(replayed with --replay FILE), and the status is printed.

usage: pty_fuzz.py WHIRLBEAK [SECONDS] [--seed N] [--workdir DIR] [--replay FILE]
Prints runs, failures and the statuses seen; exits 1 when any run failed.
"""
import argparse
import collections
import fcntl
import os
import random
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

TERMS = ["xterm-256color", "tmux-256color", "screen", "linux", "vt100", "xterm-kitty", "foot"]
LANGS = ["C", "C.UTF-8", "POSIX", "en_US.ISO-8859-1"]
CAPS = ["--trace=t.txt", "--wav=w.wav", "--record=r.keys", "--screenshot=s.png"]
SIGNAL_CHARS = (0x03, 0x1A)  # stty intr, susp

PIECES = [b"\x1b", b"\x1b[", b"\x1bO", b"\x1b]", b"\x1bP", b"\x9b", b"\x8f", b"\x9d", b"\x90",
          b"\x9c", b"\x07", b"\x1b\\", b";", b"1", b"27", b"99999999999", b"?", b"<", b"=", b">",
          b"*", b" ", b"$", b"!", b"'", b":", b"~", b"u", b"M", b"m", b"A", b"D", b"[", b"R",
          b"y", b"\xd1\x83", b"\x83", b"\x9a", b"\xe2\x82\xac", b"\xf0\x9f\x98\x80", b"\xc3",
          b"\x18", b"\r", b"\n", b"\x7f", b"\x0c"]


def burst(rng):
    kind = rng.random()
    if kind < 0.15:
        out = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 64)))
    elif kind < 0.2:
        out = b"\x1b[" + b"1;" * rng.randrange(10, 200) + bytes([rng.randrange(0x40, 0x7f)])
    elif kind < 0.25:
        out = b"\x1b]" + b"x" * rng.randrange(100, 600) + rng.choice([b"", b"\x07", b"\x1b\\"])
    else:
        out = b"".join(rng.choice(PIECES) for _ in range(rng.randrange(1, 24)))
    return bytes(b for b in out if b not in SIGNAL_CHARS)


def drain(master, buf):
    while True:
        r, _, _ = select.select([master], [], [], 0)
        if not r:
            return
        try:
            data = os.read(master, 65536)
        except OSError:
            return
        if not data:
            return
        buf.extend(data[-4096:])


def one_run(binary, rng, script=None):
    """Returns (verdict, status, bytes sent); verdict is None when the run passed."""
    work = tempfile.mkdtemp(prefix="ptyf")
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 100, 0, 0))
    before = termios.tcgetattr(slave)
    term = rng.choice(TERMS)
    lang = rng.choice(LANGS)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX", "TERM_PROGRAM", "LC_ALL")}
    env.update(TERM=term, LANG=lang)
    p = subprocess.Popen([binary, "--video=terminal", "--audio=off"] + CAPS, cwd=work, env=env,
                         stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    out = bytearray()
    sent = bytearray()

    def send(data):
        sent.extend(data)
        try:
            os.write(master, data)
        except OSError:
            pass

    deadline = time.time() + 5
    while b"\x1b[?1049h" not in out and time.time() < deadline and p.poll() is None:
        select.select([master], [], [], 0.05)
        drain(master, out)
    bursts = script if script is not None else [burst(rng) for _ in range(rng.randrange(1, 12))]
    for b in bursts:
        if p.poll() is not None:
            break
        send(b)
        drain(master, out)
        time.sleep(rng.random() * 0.03 if script is None else 0.01)
    for _ in range(4):
        if p.poll() is not None:
            break
        time.sleep(0.15)
        drain(master, out)
        send(b"\x1b")
    end = time.time() + 5
    while p.poll() is None and time.time() < end:
        select.select([master], [], [], 0.05)
        drain(master, out)
    status = p.poll()
    if status is None:
        p.send_signal(signal.SIGTERM)
        t = time.time() + 5
        while p.poll() is None and time.time() < t:
            drain(master, out)
            time.sleep(0.02)
        status = p.poll()
        if status is None:
            p.kill()
            status = p.wait()
            verdict = "hung (killed)"
        else:
            verdict = None if status == 143 else "status %d after SIGTERM" % status
    else:
        verdict = None if status == 0 else "status %d" % status
    after = termios.tcgetattr(slave)
    if verdict is None and after != before:
        verdict = "terminal modes not restored"
    left = [f for f in os.listdir(work) if "." in f and len(f.rsplit(".", 1)[1]) == 6]
    if verdict is None and left:
        verdict = "temporaries left: " + ", ".join(left)
    os.close(slave)
    os.close(master)
    for f in os.listdir(work):
        os.unlink(os.path.join(work, f))
    os.rmdir(work)
    return verdict, status, (term, lang, bursts)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("seconds", nargs="?", type=float, default=60)
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--workdir", default=".")
    ap.add_argument("--replay")
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    rng = random.Random(a.seed)
    if a.replay:
        with open(a.replay, "rb") as f:
            term, lang, raw = f.read().split(b"\0", 2)
        bursts = raw.split(b"\0BURST\0")
        rng = random.Random(0)
        rng.choice = lambda seq: term.decode() if seq is TERMS else lang.decode()
        verdict, status, _ = one_run(binary, rng, bursts)
        print("replay:", verdict or "passed", "status", status)
        return 1 if verdict else 0
    os.makedirs(a.workdir, exist_ok=True)
    print("seed", a.seed)
    start = time.time()
    runs = failures = 0
    statuses = collections.Counter()
    while time.time() - start < a.seconds:
        verdict, status, (term, lang, bursts) = one_run(binary, rng)
        runs += 1
        statuses[status] += 1
        if verdict:
            failures += 1
            path = os.path.join(a.workdir, "fail-%d.bin" % failures)
            with open(path, "wb") as f:
                f.write(term.encode() + b"\0" + lang.encode() + b"\0" + b"\0BURST\0".join(bursts))
            print("FAIL run %d (TERM=%s LANG=%s): %s; bytes in %s" % (runs, term, lang, verdict,
                                                                     path), flush=True)
    mins = (time.time() - start) / 60
    print("%d runs in %.1f min, %d failed; statuses %s" % (runs, mins, failures,
                                                          dict(sorted(statuses.items()))))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
