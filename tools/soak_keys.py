#!/usr/bin/env python3
"""Writes a key script of random play lasting SECONDS of game time (seeded, so the same seed
gives the same keys, and a shorter run is the start of a longer one). ESC comes only at the end.
    soak_keys.py SECONDS [SEED]"""
import random
import sys

seconds = float(sys.argv[1])
rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
keys = ["UP", "DOWN", "LEFT", "RIGHT", "ENTER", "F1", "text:H", "text:K", "text:M", "text:P",
        "text:;", "text:e", "text:d", "text:x", "HOME", "code:200", "TAB"]
weights = [6, 6, 6, 6, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]
t = 0
end = int(seconds * 1000)
out = []
while True:
    pause = rng.choice([0, 20, 50, 100, 250, 500, 1000, 3000])
    if t + pause >= end:
        break
    t += pause
    out.append("wait:%d %s" % (pause, rng.choices(keys, weights)[0]))
out.append("wait:%d ESC" % (end - t))
print("\n".join(out))
