#!/usr/bin/env python3
"""A sound device slower than real time (SDL's file-writing driver, made to wait longer between
buffers than a buffer lasts) keeps sounding tones when they are asked for: the stream keeps to
the program's clock, skipping what the device had no time for, instead of falling further and
further behind. Two tones, seconds apart; the moment the device takes each one's first sample is
read off the growth of the device's file, and the second must come no later after its asking
than the first did.

usage: slow_device.py WINDOW_DRIVER WORKDIR
"""
import os
import shutil
import struct
import subprocess
import sys
import time

DRIVER, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
STARTS_MS = (1500, 5500)  # the tones, this long after the start
BUFFER_MS = 512 / 48  # the speaker's buffer
WAIT_MS = 16  # the device's wait between buffers: a third slower than real time
GROWTH_MAX = 0.3  # how much later the second tone may come than the first (s)
LAG_MAX = 1.0  # and how late any may come


def fail(msg):
    print("FAIL: " + msg, file=sys.stderr)
    sys.exit(1)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    raw = os.path.join(WORK, "device.raw")
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw,
               SDL_DISKAUDIODELAY=str(WAIT_MS))
    p = subprocess.Popen([DRIVER, "tone", "300", "440"] + [str(t) for t in STARTS_MS], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    growth = []  # (steady clock, size of the device's file)

    def sample():
        try:
            growth.append((time.monotonic(), os.stat(raw).st_size))
        except FileNotFoundError:
            pass

    while p.poll() is None:
        sample()
        time.sleep(0.001)
    # The device's last buffers may have come after the last look: one more, the program ended.
    sample()
    out, err = p.communicate()
    if p.returncode != 0:
        fail(f"window_driver tone: status {p.returncode}: {err.decode()}")
    asked = [float(w) for w in out.split()[1::2]]
    data = open(raw, "rb").read()
    samples = struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])
    # A square wave has no zero sample: each tone starts where silence ends.
    onsets = [k for k in range(1, len(samples)) if samples[k] != 0 and samples[k - 1] == 0]
    if samples and samples[0] != 0:
        onsets.insert(0, 0)
    if len(onsets) != len(asked):
        fail(f"the device played {len(onsets)} tones, want {len(asked)}")
    lags = [next(t for t, size in growth if size >= 2 * (k + 1)) - a
            for k, a in zip(onsets, asked)]
    drift = (STARTS_MS[1] - STARTS_MS[0]) / 1000 * (1 - BUFFER_MS / WAIT_MS)
    print("tones taken by the device %s ms after they were asked for (a device falling behind: "
          "%.0f ms more for the second)" % (", ".join("%.1f" % (l * 1000) for l in lags),
                                             drift * 1000))
    if lags[1] - lags[0] > GROWTH_MAX or not all(0 <= l <= LAG_MAX for l in lags):
        fail("the device fell behind the program's clock")
    print("PASS")


if __name__ == "__main__":
    main()
