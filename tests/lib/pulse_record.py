#!/usr/bin/env python3
"""Records a PulseAudio source with parec to a raw file (48 kHz, mono, s16le) and logs when
each block arrived, on the monotonic clock, so that the recording can be placed in time.

    pulse_record.py SOURCE RAW LOG      (ends on SIGTERM or SIGINT; ends parec by its pid)
LOG lines: "MONOTONIC_NS BYTES_SO_FAR".
"""
import os
import signal
import subprocess
import sys
import time

source, raw_path, log_path = sys.argv[1:4]
parec = subprocess.Popen(
    ["parec", "--device=" + source, "--rate=48000", "--channels=1", "--format=s16le",
     "--latency-msec=2", "--raw"],
    stdout=subprocess.PIPE)
stop = False


def on_stop(*_):
    global stop
    stop = True


signal.signal(signal.SIGTERM, on_stop)
signal.signal(signal.SIGINT, on_stop)
total = 0
with open(raw_path, "wb", buffering=0) as raw, open(log_path, "w") as log:
    fd = parec.stdout.fileno()
    while not stop:
        try:
            block = os.read(fd, 1 << 16)
        except InterruptedError:
            continue
        now = time.monotonic_ns()
        if not block:
            break
        raw.write(block)
        total += len(block)
        log.write("%d %d\n" % (now, total))
        log.flush()
parec.send_signal(signal.SIGTERM)
try:
    parec.wait(timeout=5)
except subprocess.TimeoutExpired:
    parec.kill()
    parec.wait()
