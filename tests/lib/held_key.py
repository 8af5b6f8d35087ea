"""Checks a key held and let go against the game's trace: the key moved all the while it was
held, and the game read its last code within 200 ms of the release (no repeats piled up).
Prints the measure.

usage: held_key.py TRACE CODE HELD_FROM LET_GO_AT SYNC_AT
  CODE: the held key's second code (75 for Left); HELD_FROM, LET_GO_AT: wall-clock seconds
  (time.time()) of the press and the release; SYNC_AT: the wall-clock second just before a
  key (Enter, code 13) was typed at the title card, where the game waits for it and reads it
  at once: it ties the trace's clock to the wall clock."""

import sys

trace, code, held_from, let_go, sync = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:6])
events = []
with open(trace) as f:
    for line in f:
        t, what = line.split(" ", 1)
        events.append((float(t), what.strip()))
read13 = next(t for t, what in events if what == "key 13")
offset = read13 - sync * 1000  # the trace's milliseconds at a wall-clock time: wall + offset
down = held_from * 1000 + offset
up = let_go * 1000 + offset
arrows = [t for t, what in events if what == "key " + code and t >= down - 50]
if not arrows:
    sys.exit("the held key typed nothing")
moves = sum(1 for t in arrows if t <= up)
late = arrows[-1] - up
print("held %.0f ms: %d moves; the last %+.0f ms after the release" % (up - down, moves, late))
if moves < (up - down) / 400:
    sys.exit("too few moves while held: %d in %.0f ms" % (moves, up - down))
if late > 200:
    sys.exit("the game read the key %.0f ms after it was let go" % late)
