"""Signals at every moment of the start: runs the program headless with every capture, sends
SIGTERM after 0, 10, ... ms, and counts the temporary files (NAME.XXXXXX) each run leaves
behind, with the exit statuses seen. Twice: with the recording into a pipe that no one reads
(which holds the start where that output opens), and with every capture a file and a script
that runs until the signal.

usage: start_signals.py WHIRLBEAK [RUNS [STEP_MS]]      (RUNS 50, STEP_MS 10)
Exits 1 when any run left a temporary file."""

import collections
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

BIN = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 50
STEP_MS = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
TEMPORARY = re.compile(r".+\.[A-Za-z0-9]{6}$")
CAPTURES = ["--trace=t.trace", "--wav=w.wav", "--gif=g.gif", "--screenshot=s.png"]


def run(delay_s, pipe):
    with tempfile.TemporaryDirectory() as d:
        args = [BIN, "--video=headless"] + CAPTURES
        if pipe:
            os.mkfifo(os.path.join(d, "pipe"))
            args += ["--keys=ENTER wait:100 ESC", "--record=pipe"]
        else:
            args += ["--keys=ENTER wait:100000000", "--record=r.keys"]
        p = subprocess.Popen(args, cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        time.sleep(delay_s)
        p.send_signal(signal.SIGTERM)
        status = p.wait(timeout=30)
        left = [f for f in os.listdir(d) if TEMPORARY.fullmatch(f)]
        return status, left


def main():
    bad = 0
    for pipe in (True, False):
        statuses = collections.Counter()
        left_runs = 0
        for i in range(RUNS):
            status, left = run(i * STEP_MS / 1000.0, pipe)
            statuses[status] += 1
            if left:
                left_runs += 1
                print(f"  after {i * STEP_MS:.0f} ms: left {left}")
        what = "recording into a pipe with no reader" if pipe else "every capture a file"
        print(f"{what}: {RUNS} runs, SIGTERM at 0-{(RUNS - 1) * STEP_MS:.0f} ms: "
              f"{left_runs} left a temporary file; exit statuses {dict(sorted(statuses.items()))}")
        bad += left_runs
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
