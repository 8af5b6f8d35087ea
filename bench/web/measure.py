"""The browser page's figures: its size gzipped; the first picture after navigation and the
moment the loading bar shows, at 1.6 Mbit/s with 150 ms round trips and the files gzipped; the
CPU of the page's processes (its renderer, and the GPU and audio processes it keeps busy) in
flight with sound and at the title card, in Chromium's headless mode with its GPU process as a
user's Chromium runs, beside yardstick pages measured in the same rounds (an empty page, a
trivial square-wave AudioWorklet, a native OscillatorNode, a 640x200 putImageData canvas at
18 pictures a second, as the game's); and how the tones' edges reach the AudioWorklet against
the trace.
Headless Chromium over the DevTools pipe (tests/web/cdp.py), the page on 127.0.0.1.

usage: measure.py WEB_DIR [seconds of flight, default 10]"""

import gzip
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import cdp  # noqa: E402

WEB_DIR = sys.argv[1]
FLIGHT_S = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
READY = "typeof Module !== 'undefined' && Module.whirlbeak && Module.whirlbeak.pictures > 0"
TICK = os.sysconf("SC_CLK_TCK")
# The processes a page keeps busy: its renderer, the GPU process, the audio service.
PAGE_PROCESSES = (b"--type=renderer", b"--type=gpu-process", b"--utility-sub-type=audio")
SLOW = {"offline": False, "latency": 150, "downloadThroughput": 200000,
        "uploadThroughput": 200000}
# The moment the loading bar is first drawn: the page's first paint, after the document
# arrived.
BAR_SHOWN = ("(() => { const nav = performance.getEntriesByType('navigation')[0]; const paint ="
             " performance.getEntriesByType('paint')[0]; return paint ? paint.startTime - "
             "nav.responseEnd : null; })()")


def cpu_seconds(pid):
    """The process's CPU so far, or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / TICK


def close(browser, page):
    browser.send("Target.closeTarget",
                 {"targetId": page.send("Target.getTargetInfo")["targetInfo"]["targetId"]})


def cpu_share(browser, seconds):
    """The page's processes' CPU over seconds, as a share of a core, and by process kind."""
    pids = {p: kind for kind in PAGE_PROCESSES for p in browser.pids_of(kind)}
    before = {p: cpu_seconds(p) for p in pids}
    t0 = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - t0
    by_kind = {}
    for p, kind in pids.items():
        name = kind.decode().split("=")[-1]
        after = cpu_seconds(p)
        # A process that ended meanwhile (the last page's audio service) is left out: what it
        # used is no longer to be read.
        if after is None or before[p] is None:
            continue
        by_kind[name] = by_kind.get(name, 0.0) + (after - before[p]) / wall
    return sum(by_kind.values()), by_kind


# The yardsticks: what a page costs that does the least of what the game's page does.
YARDSTICKS = {
    "empty": "",
    "worklet": """<script>
const c = new AudioContext({sampleRate: 48000});
c.audioWorklet.addModule('square.js').then(() => {
  new AudioWorkletNode(c, 'square').connect(c.destination); window.ready = true; });
</script>""",
    "oscillator": """<script>
const c = new AudioContext({sampleRate: 48000});
const o = c.createOscillator(); o.type = 'square'; o.frequency.value = 40;
o.connect(c.destination); o.start(); window.ready = true;
</script>""",
    "canvas": """<canvas id=s width=640 height=200
 style="width:1280px;height:960px;image-rendering:pixelated"></canvas><script>
const x = document.getElementById('s').getContext('2d');
const img = new ImageData(640, 200); let n = 0;
setInterval(() => {
  const d = img.data; n++;
  for (let i = 0; i < d.length; i += 4) {
    const p = i >> 2; d[i] = 0; d[i + 1] = ((p + n) & 64) ? 170 : 0; d[i + 2] = 170; d[i + 3] = 255;
  }
  x.putImageData(img, 0, 0);
}, 1000 / 18);
window.ready = true;
</script>""",
}
SQUARE = """class Square extends AudioWorkletProcessor {
  constructor() { super(); this.n = 0; }
  process(inputs, outputs) {
    for (const ch of outputs[0])
      for (let k = 0; k < ch.length; k++) ch[k] = ((this.n + k) / 600) & 1 ? 0.1 : -0.1;
    this.n += outputs[0][0].length;
    return true;
  }
}
registerProcessor('square', Square);
"""


def yardstick_folder():
    folder = tempfile.mkdtemp(prefix="wb-yard-")
    for name, body in YARDSTICKS.items():
        with open(os.path.join(folder, name + ".html"), "w") as f:
            f.write("<!doctype html><meta charset=utf-8><title>%s</title>%s\n" % (name, body))
    with open(os.path.join(folder, "square.js"), "w") as f:
        f.write(SQUARE)
    return folder


def side_by_side(browser, game_url, rounds, seconds):
    """The game in flight with sound and each yardstick, in turn, rounds times: the CPU of
    each, as shares of a core."""
    folder = yardstick_folder()
    yard = cdp.Server(folder)
    got = {name: [] for name in ["game"] + list(YARDSTICKS)}
    try:
        for _ in range(rounds):
            for name in got:
                page = browser.page()
                if name == "game":
                    page.goto(game_url + "index.html?keys=ENTER")
                    page.wait(lambda: page.eval(READY), 20, "the first picture")
                else:
                    page.goto(yard.url + name + ".html")
                    if name != "empty":
                        page.wait(lambda: page.eval("window.ready === true"), 20, name)
                time.sleep(3.0)
                got[name].append(cpu_share(browser, seconds)[0])
                close(browser, page)
    finally:
        yard.close()
        for f in os.listdir(folder):
            os.unlink(os.path.join(folder, f))
        os.rmdir(folder)
    return got


def main():
    files = ["index.html", "index.js", "index.wasm", "worklet.js", "rowmant.jhf"]
    sizes = {}
    for name in files:
        with open(os.path.join(WEB_DIR, name), "rb") as f:
            sizes[name] = len(gzip.compress(f.read(), 9))
    print("size gzipped: %d bytes (%s)" % (sum(sizes.values()),
                                           ", ".join("%s %d" % kv for kv in sizes.items())))

    browser = cdp.Browser(gpu=True)
    try:
        firsts, bars = [], []
        for _ in range(5):
            # A server of its own each time: a new origin, which no service worker serves.
            slow = cdp.Server(WEB_DIR, gzip=True)
            page = browser.page()
            page.send("Network.enable")
            page.send("Network.setCacheDisabled", {"cacheDisabled": True})
            page.send("Network.emulateNetworkConditions", SLOW)
            page.goto(slow.url + "index.html")
            page.wait(lambda: page.eval(READY), 60, "the first picture")
            firsts.append(page.eval("Module.whirlbeak.firstPicture"))
            bars.append(page.eval(BAR_SHOWN))
            close(browser, page)
            slow.close()
        print("at 1.6 Mbit/s, 150 ms round trips, gzipped: first picture after navigation "
              "median %.0f ms, max %.0f ms; the loading bar drawn %.0f ms (max %.0f ms) after "
              "the document arrived (%d loads)" % (statistics.median(firsts), max(firsts),
                                                     statistics.median(bars), max(bars),
                                                     len(firsts)))
    finally:
        browser.close()

    server = cdp.Server(WEB_DIR)
    browser = cdp.Browser(gpu=True)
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
        # At the title card the sound is suspended after 3 silent seconds.
        for what, query, settle in (("in flight with sound", "?keys=ENTER", 3.0),
                                    ("at the title card", "", 6.0)):
            page = browser.page()
            page.goto(server.url + "index.html" + query)
            page.wait(lambda: page.eval(READY), 20, "the first picture")
            time.sleep(settle)
            state = page.eval("Module.whirlbeak.audio.ctx && Module.whirlbeak.audio.ctx.state")
            total, by_kind = cpu_share(browser, FLIGHT_S)
            print("CPU %s: %.1f%% of a core (%s; audio context %s)"
                  % (what, 100 * total, ", ".join("%s %.1f%%" % (k, 100 * v)
                                                 for k, v in by_kind.items()), state))
            close(browser, page)

        # The game beside the yardsticks, in the same rounds: its drawing against the canvas's,
        # its sound against the worklet's cost above the empty page.
        got = side_by_side(browser, server.url, 5, FLIGHT_S / 2)
        for name, shares in got.items():
            print("CPU %s: %s%% of a core (median %.1f%%)"
                  % (name, " ".join("%.1f" % (100 * x) for x in shares),
                     100 * statistics.median(shares)))
        med = {name: statistics.median(shares) for name, shares in got.items()}
        stick = med["canvas"] + med["worklet"] - med["empty"]
        print("game in flight with sound / (canvas + the worklet's cost above the empty page): "
              "%.2f" % (med["game"] / stick if stick > 0 else float("nan")))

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
