#!/usr/bin/env python3
"""Compares the speaker as a sound server played it (a recording of its sink's monitor) with the
tone changes the program reported, edge for edge, aligned by the first edge.

    edges.py --events FILE --rec RAW [--log LOG --monotonic] [bounds...]

--events: lines "MS sound HZ" and "MS nosound" (a --trace file; other lines are ignored).
--rec: the recording, 48 kHz mono s16le. --log and --monotonic: the event times are on the
monotonic clock and LOG (pulse_record.py's) places the recording on it, which gives the latency.
Prints the figures; exits 1 when one is outside a given bound, 2 when nothing can be compared.
"""
import argparse
import array
import json
import statistics
import sys

RATE = 48000

ap = argparse.ArgumentParser()
ap.add_argument("--events", required=True)
ap.add_argument("--rec", required=True)
ap.add_argument("--log")
ap.add_argument("--monotonic", action="store_true")
ap.add_argument("--json", action="store_true")
ap.add_argument("--dump", help="writes every edge's time and signed error (ms) to this file")
ap.add_argument("--max-median", type=float, help="ms, median edge error")
ap.add_argument("--max-p95", type=float, help="ms, 95th percentile of the edge errors")
ap.add_argument("--max-length", type=float, help="ms, p95 of the tones' length errors")
ap.add_argument("--min-matched", type=float, help="fraction of the edges found")
ap.add_argument("--max-latency", type=float, help="ms, p95 latency (needs --monotonic)")
ap.add_argument("--max-out", type=float,
                help="ms, the longest run of edges all missing or more than 2 ms off their"
                " neighbours, first to last")
ap.add_argument("--min-edges", type=int, default=50)
args = ap.parse_args()

# --- the edges the program asked for: the square wave of its changes, on whole samples -------
changes = []
for line in open(args.events):
    f = line.split()
    if len(f) >= 2 and f[1] == "sound":
        changes.append((float(f[0]), int(f[2])))
    elif len(f) >= 2 and f[1] == "nosound":
        changes.append((float(f[0]), 0))
if not changes:
    sys.exit("edges.py: no tone changes in " + args.events)
t0 = changes[0][0]  # sample numbers count from the first change (times may be monotonic)
want = []  # (sample, direction, tone number)
level, phase, hz, tone, pos = 0, 0, 0, -1, 0
CYCLE = 2 * RATE  # phase units a cycle; the first RATE of them are the positive half
for t, h in changes + [(None, None)]:
    at = max(pos, round((t - t0) * RATE / 1000)) if t is not None else pos
    step = 2 * hz % CYCLE
    while hz and pos < at:
        # The next sample at which the level turns, if it comes before the change.
        n = -(-((RATE if phase < RATE else CYCLE) - phase) // step)
        if pos + n >= at:
            phase = (phase + (at - pos) * step) % CYCLE
            break
        pos += n
        phase = (phase + n * step) % CYCLE
        new = 1 if phase < RATE else -1
        want.append((pos, new - level, tone))
        level = new
    pos = at
    if t is None:
        break
    if h == 0:
        phase = 0
    elif hz == 0:
        tone += 1
    hz = h
    new = 0 if h == 0 else (1 if phase < RATE else -1)
    if new != level:
        want.append((pos, new - level, tone))
        level = new

# --- the edges in the recording: steps through the speaker's band filter ---------------------
rec = array.array("h")
with open(args.rec, "rb") as f:
    data = f.read()
rec.frombytes(data[: len(data) // 2 * 2])
if sys.byteorder != "little":
    rec.byteswap()
diff = [rec[i] - rec[i - 1] for i in range(1, len(rec))]
# The size of a full step, from the largest thousandth of the sample-to-sample changes (the
# steps' own samples), so that a lone click does not set it.
ranked = sorted(abs(d) for d in diff)
big = ranked[len(ranked) - 1 - len(ranked) // 1000] if ranked else 0
if big < 500:
    print("edges.py: the recording is silent (largest step %d)" % big)
    sys.exit(2)
threshold = big * 0.3
got = []  # (sample, direction)
i = 0
while i < len(diff):
    if abs(diff[i]) > threshold:
        got.append((i + 1, 1 if diff[i] > 0 else -1))
        i += 24  # half a millisecond: one step of the filter's response
    else:
        i += 1
if len(got) < args.min_edges or len(want) < args.min_edges:
    print("edges.py: too few edges to compare: %d recorded, %d asked for" % (len(got), len(want)))
    sys.exit(2)

# --- the recording on the monotonic clock ----------------------------------------------------
# A sink's clock may run a little fast or slow against the monotonic one (a null sink here ran
# 130 ppm fast): with the arrival log, recorded samples are placed in time by the sink's own
# rate, measured as the lower envelope of the arrivals at the start and at the end.
rec_start, rec_rate = None, RATE
if args.log:
    arrivals = [(int(ns) / 1e9, int(b) // 2) for ns, b in (line.split() for line in open(args.log))]
    fifth = max(1, len(arrivals) // 5)
    early = min(arrivals[2:2 + fifth], key=lambda a: a[0] - a[1] / RATE)
    late = min(arrivals[-fifth:], key=lambda a: a[0] - a[1] / RATE)
    if late[1] - early[1] > 5 * RATE:
        rec_rate = (late[1] - early[1]) / (late[0] - early[0])
    rec_start = (early[0] - early[1] / rec_rate) * 1000  # ms, monotonic, of recorded sample 0
    # Recorded samples as samples of 1/48 ms of the monotonic clock.
    got = [(round(g * RATE / rec_rate), d) for g, d in got]

# --- matched in order, aligned by the first edge ---------------------------------------------
WINDOW = 12 * RATE // 1000  # edges of one direction are at least 25 ms apart


def match(offset):
    found, j = {}, 0
    for k, (s, d, _) in enumerate(want):
        target = s + offset
        while j < len(got) and got[j][0] < target - WINDOW:
            j += 1
        best = None
        for jj in range(j, len(got)):
            g, gd = got[jj]
            if g > target + WINDOW:
                break
            if (gd > 0) == (d > 0) and (best is None or abs(g - target) < abs(got[best][0] - target)):
                best = jj
        if best is not None:
            found[k] = got[best][0] - target
            j = best + 1
    return found


# The first edge asked for against the first recorded: unless a click came before the first
# tone or its first edge was lost, where one of the next few pairs is the first true one (the
# one after which most edges fall within a millisecond).
def close(offset):
    return sum(abs(e) <= RATE // 1000 for e in match(offset).values())


pairs = [(i + j, got[i][0] - want[j][0]) for i in range(min(4, len(got)))
         for j in range(min(4, len(want))) if (got[i][1] > 0) == (want[j][1] > 0)]
offset = got[0][0] - want[0][0]
if close(offset) < 0.5 * len(want):
    offset = max(pairs, key=lambda p: (close(p[1]), -p[0]))[1]
matched = match(offset)
errors = [abs(e) * 1000 / RATE for e in matched.values()]


if args.dump:
    with open(args.dump, "w") as out:
        for k in sorted(matched):
            out.write("%.3f %.3f\n" % (want[k][0] * 1000 / RATE, matched[k] * 1000 / RATE))


def pct(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(p / 100 * len(v)))] if v else float("nan")


# A tone's length: from its first edge to its last (to silence), against what was asked for.
lengths = []
first_last = {}
for k, (s, d, tn) in enumerate(want):
    first_last.setdefault(tn, [k, k])[1] = k
for a, b in first_last.values():
    if a != b and a in matched and b in matched and abs(want[b][1]) == 1:
        lengths.append(abs(matched[b] - matched[a]) * 1000 / RATE)

fig = {
    "edges": len(want),
    "recorded": len(got),
    "matched": len(errors) / len(want),
    "median_ms": statistics.median(errors) if errors else float("nan"),
    "p95_ms": pct(errors, 95),
    "max_ms": max(errors) if errors else float("nan"),
    "tones": len(lengths),
    "length_p95_ms": pct(lengths, 95),
    "length_max_ms": max(lengths) if lengths else float("nan"),
}

# How long the edges stayed out of place: the longest run of consecutive edges asked for that
# are missing or more than 2 ms off their neighbours' timing (the median error of the edges
# within a second either side: a stream that fell behind and was not followed, a device that
# ran dry; a lasting change of the latency, as a stream opened anew may bring, is no fault of
# timing), from its first edge to its last.
keys = sorted(matched)
out, run_from, lo, hi = 0.0, None, 0, 0
for k in range(len(want)):
    while lo < len(keys) and want[keys[lo]][0] < want[k][0] - RATE:
        lo += 1
    while hi < len(keys) and want[keys[hi]][0] <= want[k][0] + RATE:
        hi += 1
    near = [matched[m] for m in keys[lo:hi]]
    local = statistics.median(near) if near else 0
    if k not in matched or abs(matched[k] - local) * 1000 / RATE > 2:
        run_from = want[k][0] if run_from is None else run_from
        out = max(out, (want[k][0] - run_from) * 1000 / RATE)
    else:
        run_from = None
fig["out_ms"] = out
fig["sink_rate"] = rec_rate
if args.monotonic and args.log:
    # A sample arrives no earlier than it was played: the envelope is an upper bound of the
    # latency, by the recorder's own delay (a millisecond or two).
    lat = [rec_start + (want[k][0] + matched[k] + offset) * 1000 / RATE - (t0 + want[k][0] * 1000 / RATE)
           for k in sorted(matched)]
    fig["latency_first_ms"] = lat[0]
    fig["latency_median_ms"] = statistics.median(lat)
    fig["latency_p95_ms"] = pct(lat, 95)

if args.json:
    print(json.dumps(fig))
else:
    print(" ".join("%s=%s" % (k, ("%.3f" % v) if isinstance(v, float) else v) for k, v in fig.items()))

bad = []
def check(name, value, bound, above=True):
    if bound is not None and (value > bound if above else value < bound):
        bad.append("%s %.3f, bound %.3f" % (name, value, bound))
check("median edge error (ms)", fig["median_ms"], args.max_median)
check("p95 edge error (ms)", fig["p95_ms"], args.max_p95)
check("p95 tone length error (ms)", fig["length_p95_ms"], args.max_length)
check("edges found", fig["matched"], args.min_matched, above=False)
check("edges out of place for (ms)", fig["out_ms"], args.max_out)
if args.max_latency is not None:
    check("p95 latency (ms)", fig.get("latency_p95_ms", float("inf")), args.max_latency)
for b in bad:
    print("edges.py: " + b)
sys.exit(1 if bad else 0)
