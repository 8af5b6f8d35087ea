"""The browser page's figures: its size gzipped, the first picture after navigation, the CPU of
the page's renderer in flight, and how the tones' edges reach the AudioWorklet against the
trace. Headless Chromium over the DevTools pipe (tests/web/cdp.py), the page on 127.0.0.1.

usage: measure.py WEB_DIR [seconds of flight, default 10]"""

import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import cdp  # noqa: E402

WEB_DIR = sys.argv[1]
FLIGHT_S = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
READY = "typeof Module !== 'undefined' && Module.whirlbeak && Module.whirlbeak.pictures > 0"
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def main():
    files = ["index.html", "index.js", "index.wasm", "worklet.js", "rowmant.jhf"]
    sizes = {}
    for name in files:
        with open(os.path.join(WEB_DIR, name), "rb") as f:
            sizes[name] = len(gzip.compress(f.read(), 9))
    print("size gzipped: %d bytes (%s)" % (sum(sizes.values()),
                                           ", ".join("%s %d" % kv for kv in sizes.items())))

    server = cdp.Server(WEB_DIR)
    browser = cdp.Browser()
    try:
        firsts = []
        for _ in range(7):
            page = browser.page()
            page.goto(server.url + "index.html")
            page.wait(lambda: page.eval(READY), 20, "the first picture")
            firsts.append(page.eval("Module.whirlbeak.firstPicture"))
            browser.send("Target.closeTarget",
                         {"targetId": page.send("Target.getTargetInfo")["targetInfo"]["targetId"]})
        print("first picture after navigation: median %.0f ms, max %.0f ms (%d loads)"
              % (statistics.median(firsts), max(firsts), len(firsts)))

        # The flight without the trace: console lines are the DevTools' work, not the page's.
        page = browser.page()
        page.goto(server.url + "index.html?keys=ENTER")
        page.wait(lambda: page.eval(READY), 20, "the first picture")
        time.sleep(2.0)  # the audio context started, the flight under way
        pids = browser.renderer_pids()
        before = {p: cpu_seconds(p) for p in pids}
        t0 = time.monotonic()
        time.sleep(FLIGHT_S)
        used = sum(cpu_seconds(p) - before[p] for p in pids)
        wall = time.monotonic() - t0
        print("renderer CPU in flight: %.1f%% of a core (%.1f s over %.1f s, %d renderer(s))"
              % (100 * used / wall, used, wall, len(pids)))

        browser.send("Target.closeTarget",
                     {"targetId": page.send("Target.getTargetInfo")["targetInfo"]["targetId"]})

        page = browser.page()
        page.goto(server.url + "index.html?trace=console&keys=ENTER")
        page.wait(lambda: page.eval(READY), 20, "the first picture")
        time.sleep(FLIGHT_S)
        edges = page.eval("Module.whirlbeak.audio.edges")
        trace = [t for k, t in page.console(("log",))]
        onsets, silent = [], True
        for line in trace:
            t, what = line.split(" ", 1)
            if what.startswith("sound ") and silent:
                onsets.append(round(float(t) * 48))
                silent = False
            elif what == "nosound":
                silent = True
        ons = [e for e in edges if e["kind"] == "on"]
        stream = []
        for e in ons:
            near = min(onsets, key=lambda s: abs(s - e["sample"]))
            stream.append(abs(near - e["sample"]) / 48)
        lag = [e["frame"] - e["sample"] for e in ons]
        base = statistics.median(lag)
        jitter = [abs(x - base) / 48 for x in lag]
        print("worklet tone edges: %d onsets; against the trace max %.2f ms; as played, "
              "max %.2f ms from their median offset; underruns %d, dropped %d samples"
              % (len(ons), max(stream), max(jitter), page.eval("Module.whirlbeak.audio.underruns"),
                 page.eval("Module.whirlbeak.audio.dropped")))
        print("problems on the page: %s" % (page.problems() or "none"))
    finally:
        left = browser.close()
        server.close()
    print("processes left behind: %s" % (left or "none"))


if __name__ == "__main__":
    main()
