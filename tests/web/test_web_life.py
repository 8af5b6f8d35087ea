"""The page as people meet it, in real headless Chromium: what fails after the start (sound over
plain http from another host, no worklet, a throwing AudioContext, an exception in the page)
leaves the game flying with one line said (FailureTest); the loading bar and the lines for a
page that cannot load (LoadTest); play with the network gone, from a sub-path (OfflineTest);
a hidden page holds the game's clock (HiddenTest); the on-screen keys on a phone (TouchTest);
a shared link replays the flight (ShareTest).

usage: test_web_life.py WEB_DIR WHIRLBEAK GOLDEN_DIR [unittest options] [CLASS]"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_web import ENDED, READY, WEB_DIR, Harness, events, headless_events  # noqa: E402
import cdp  # noqa: E402

STATUS = "document.getElementById('status')?.textContent"


def keys_of(trace):
    return [e for e in events(trace) if e.startswith("key ")]


class At:
    """A server's address, for Harness.open."""

    def __init__(self, url):
        self.url = url


def page_copy(tmp, leave_out=()):
    """The page's files in tmp, less some."""
    for f in os.listdir(WEB_DIR):
        path = os.path.join(WEB_DIR, f)
        if os.path.isfile(path) and f not in leave_out:
            shutil.copy(path, tmp)
    return tmp


class Flying(Harness):
    def flies(self, p):
        """The game leaves the title card and its picture goes on changing."""
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        self.key("ENTER")
        p.wait(lambda: "key 13" in events(self.trace()), 10, "the flight")
        before = p.eval("Module.whirlbeak.pictures")
        p.wait(lambda: p.eval("Module.whirlbeak.pictures") > before + 10, 10,
               "the picture changing in flight")
        self.assertFalse(p.eval(ENDED))


class FailureTest(Flying):
    @classmethod
    def setUpClass(cls):
        cls.server = cdp.Server(WEB_DIR)
        # Another host's name for this machine, as a phone on a home network reaches it.
        cls.browser = cdp.Browser(extra=["--host-resolver-rules=MAP lan.example 127.0.0.1"])

    def test_sound_that_cannot_start_leaves_the_game_flying_with_one_line(self):
        # What kept the sound from starting is said, not that a device was lost.
        port = self.server.url.rsplit(":", 1)[1]
        with tempfile.TemporaryDirectory() as tmp:
            server = cdp.Server(page_copy(tmp, ["worklet.js"]))
            cases = [  # what, url, script before the page's, the line (a pattern)
                ("plain http from another host", "http://lan.example:" + port, None,
                 re.escape("whirlbeak: warning: sound needs the page over https or from "
                           "localhost; playing silently")),
                ("no worklet.js", server.url.rstrip("/"), None,
                 r"whirlbeak: warning: the sound could not start \(.*worklet\.js.*\); "
                 r"playing silently"),
                ("a throwing AudioContext", self.server.url.rstrip("/"),
                 "window.AudioContext = class { constructor() { throw new Error('no device'); } };",
                 re.escape("whirlbeak: warning: the sound could not start (no device); "
                           "playing silently")),
            ]
            try:
                for what, url, script, line in cases:
                    with self.subTest(what):
                        p = self.open("?trace=console", script=script,
                                      server=At(url + "/"))
                        self.flies(p)
                        p.wait(lambda: p.eval(STATUS), 10, "a line on the page")
                        self.assertRegex(p.eval(STATUS), "^%s$" % line)
                        said = [t for k, t in p.console(("error", "warning"))]
                        self.assertEqual(said, [p.eval(STATUS)])
            finally:
                server.close()

    def test_an_exception_in_the_page_is_said_once_and_the_game_flies_on(self):
        p = self.open("?trace=console")
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        # In a callback of the program's, in an event handler, in a promise.
        p.eval("Module.whirlbeak.inputPollers.push(() => { throw new Error('injected'); })")
        p.eval("setTimeout(() => { throw new Error('in a timer'); }, 0)")
        p.eval("Promise.reject(new Error('in a promise')); 0")
        self.flies(p)
        line = p.eval(STATUS)
        self.assertRegex(line, r"^whirlbeak: something went wrong in the page \(.+\); the game "
                               r"goes on, and reloading the page starts it afresh$")
        errors = [t for k, t in p.console(("error",))]
        self.assertIn(line, errors)
        self.assertTrue(all(e.startswith("whirlbeak: something went wrong") for e in errors))
        self.assertTrue(any("in a timer" in e for e in errors))
        self.assertTrue(any("in a promise" in e for e in errors))


class LoadTest(Harness):
    def test_a_slow_connection_sees_the_loading_bar_then_the_game(self):
        # A server of its own: the service worker of another test's origin would serve it.
        server = cdp.Server(WEB_DIR)
        self.addCleanup(server.close)
        p = self.browser.page()
        self.addCleanup(self.browser.send, "Target.closeTarget",
                        {"targetId": p.send("Target.getTargetInfo")["targetInfo"]["targetId"]})
        self.page = p
        p.send("Network.enable")
        p.send("Network.emulateNetworkConditions", {
            "offline": False, "latency": 150, "downloadThroughput": 200000,
            "uploadThroughput": 200000})
        p.send("Network.setCacheDisabled", {"cacheDisabled": True})
        p.goto(server.url + "index.html")
        bar = ("(() => { const b = document.getElementById('loading'); const g = "
               "document.querySelector('#loading progress'); return !!b && !b.hidden && !!g && "
               "g.getBoundingClientRect().width > 0 && g.value > 0; })()")
        p.wait(lambda: p.eval(bar), 20, "the loading bar with bytes received")
        self.assertFalse(p.eval(READY))
        p.wait(lambda: p.eval(READY), 60, "the first picture")
        self.assertTrue(p.eval("document.getElementById('loading').hidden"))
        self.assertNoProblems()

    def test_a_page_that_cannot_load_says_what_to_do(self):
        with tempfile.TemporaryDirectory() as tmp, tempfile.TemporaryDirectory() as tmp2:
            server = cdp.Server(page_copy(tmp, ["index.wasm"]))
            server2 = cdp.Server(page_copy(tmp2, ["index.js"]))
            self.addCleanup(server2.close)
            cases = [  # what, url, script, the line
                ("no index.wasm", server.url + "index.html", None,
                 "whirlbeak: could not load index.wasm (HTTP 404); check the connection and "
                 "reload the page"),
                ("no index.js", server2.url + "index.html", None,
                 "whirlbeak: could not load index.js; check the connection and reload the page"),
                ("opened as a file", "file://" + os.path.abspath(WEB_DIR) + "/index.html", None,
                 "whirlbeak: this page was opened as a file, where browsers load no "
                 "WebAssembly: open it through a web server, e.g. `make serve-web`"),
                ("no WebAssembly", self.server.url + "index.html", "delete window.WebAssembly;",
                 "whirlbeak: this browser cannot run WebAssembly, which the game needs: open "
                 "the page in a current Firefox, Chrome, Edge or Safari"),
            ]
            try:
                for what, url, script, line in cases:
                    with self.subTest(what):
                        self.page = p = self.browser.page()
                        if script:
                            p.send("Page.addScriptToEvaluateOnNewDocument", {"source": script})
                        p.goto(url)
                        p.wait(lambda: p.eval(STATUS), 20, "a line on the page")
                        self.assertEqual(p.eval(STATUS), line)
                        self.assertIn(line, [t for k, t in p.console(("error",))])
                        self.assertTrue(p.eval("document.getElementById('loading').hidden"))
                        self.browser.send("Target.closeTarget", {"targetId": p.send(
                            "Target.getTargetInfo")["targetInfo"]["targetId"]})
            finally:
                server.close()


class WorkerTest(Harness):
    """The service worker: one download on a first visit, whole and right files kept only, and
    a cache named by every file of the page."""

    def visit(self, server):
        p = self.page = self.browser.page()
        self.addCleanup(self.browser.send, "Target.closeTarget",
                        {"targetId": p.send("Target.getTargetInfo")["targetInfo"]["targetId"]})
        p.goto(server.url + "index.html")
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        p.wait(lambda: p.eval("navigator.serviceWorker.ready.then(() => "
                              "!!navigator.serviceWorker.controller)"), 20,
               "the service worker in charge")
        return p

    def kept(self, p):
        """The files in the worker's cache: name -> length."""
        return p.eval("caches.keys().then((k) => caches.open(k.find((n) => n.startsWith("
                      "'whirlbeak-')))).then((c) => c.keys().then((rs) => Promise.all(rs.map("
                      "(r) => c.match(r).then((m) => m.arrayBuffer()).then((b) => [new URL("
                      "r.url).pathname.split('/').pop(), b.byteLength]))))).then((e) => "
                      "Object.fromEntries(e))")

    def test_a_first_visit_downloads_each_file_once_and_keeps_them_all(self):
        server = cdp.Server(WEB_DIR)
        self.addCleanup(server.close)
        p = self.visit(server)
        files = sorted(f for f in os.listdir(WEB_DIR) if f.split(".")[-1] not in ("gz", "br")
                       and f != "sw.js")
        p.wait(lambda: sorted(self.kept(p)) == files, 20, "every file kept")
        twice = {k: n for k, n in server.requests.items() if n > 1}
        self.assertEqual(twice, {}, "downloaded more than once on the first visit")
        for f, n in self.kept(p).items():
            self.assertEqual(n, os.path.getsize(os.path.join(WEB_DIR, f)), f)

    def test_a_file_cut_short_is_not_kept_and_is_replaced_on_the_next_load(self):
        with tempfile.TemporaryDirectory() as tmp:
            page_copy(tmp)
            font = os.path.join(tmp, "rowmant.jhf")
            with open(font, "rb") as f:
                whole = f.read()
            with open(font, "wb") as f:
                f.write(whole[:len(whole) // 2])  # an upload cut short
            server = cdp.Server(tmp)
            self.addCleanup(server.close)
            p = self.visit(server)
            time.sleep(1.0)  # the install has looked at every file
            self.assertNotIn("rowmant.jhf", self.kept(p))
            with open(font, "wb") as f:
                f.write(whole)
            os.utime(font, (time.time() + 5, time.time() + 5))  # a new upload's time
            p.eval("window.before = 1")
            p.send("Page.reload", {"ignoreCache": False})
            p.wait(lambda: p.eval("window.before === undefined") and p.eval(READY), 20,
                   "the page again")
            p.wait(lambda: self.kept(p).get("rowmant.jhf") == len(whole), 10,
                   "the whole font kept")

    def test_the_cache_is_named_by_every_file_of_the_page(self):
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                              "platform", "backends", "web")
        version = lambda d: re.search(r"const VERSION = '(\w+)'",  # noqa: E731
                                      open(os.path.join(d, "sw.js")).read()).group(1)
        with tempfile.TemporaryDirectory() as tmp:
            page_copy(tmp)
            seen = set()  # the names so far: each change of a file gives a new one
            for f in ("", "worklet.js", "manifest.webmanifest", "rowmant.jhf", "icon.svg",
                      "icon-192.png", "index.wasm"):
                if f:
                    with open(os.path.join(tmp, f), "ab") as out:
                        out.write(b" ")
                subprocess.run(["cmake", "-DDIR=" + tmp, "-DSOURCE=" +
                                os.path.join(source, "sw.js"), "-P",
                                os.path.join(source, "web_files.cmake")], check=True)
                self.assertNotIn(version(tmp), seen, "a change to %s kept the name" % f)
                seen.add(version(tmp))


class OfflineTest(Flying):
    def test_once_loaded_the_page_plays_with_the_network_gone_from_a_sub_path(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.mkdir(os.path.join(tmp, "games"))
            page_copy(os.path.join(tmp, "games"))
            server = cdp.Server(tmp)
            try:
                sub = At(server.url + "games/")
                p = self.open("?trace=console", server=sub)
                p.wait(lambda: p.eval(READY), 20, "the first picture")
                self.assertTrue(p.eval("fetch('manifest.webmanifest').then((r) => r.json())"
                                       ".then((m) => m.display === 'fullscreen' && "
                                       "m.icons.length > 0)"))
                p.wait(lambda: p.eval("!!navigator.serviceWorker.controller"), 20,
                       "the service worker in charge")
            finally:
                server.close()
            p.send("Network.enable")
            p.send("Network.emulateNetworkConditions", {
                "offline": True, "latency": 0, "downloadThroughput": -1,
                "uploadThroughput": -1})
            p.eval("window.before = 1")
            p.send("Page.reload", {"ignoreCache": False})
            p.wait(lambda: p.eval("window.before === undefined"), 10, "the page again")
            self.flies(p)
            self.assertNoProblems()
            # The folder's own address is the page too.
            p.eval("window.before = 1")
            p.goto(sub.url)
            p.wait(lambda: p.eval("window.before === undefined"), 10, "the folder's page")
            self.flies(p)


class HiddenTest(Flying):
    def test_a_hidden_page_holds_the_game_and_goes_on_where_it_was(self):
        p = self.open("?trace=console")
        self.flies(p)
        other = self.browser.page()
        other_id = other.send("Target.getTargetInfo")["targetInfo"]["targetId"]
        mine = p.send("Target.getTargetInfo")["targetInfo"]["targetId"]
        self.browser.send("Target.activateTarget", {"targetId": other_id})
        p.wait(lambda: p.eval("document.hidden"), 10, "the page hidden")
        time.sleep(0.2)
        held = len(self.trace())
        pictures = p.eval("Module.whirlbeak.pictures")
        last = float(self.trace()[-1].split()[0])
        time.sleep(2.0)
        self.assertEqual(len(self.trace()), held, "the trace went on while hidden")
        self.assertEqual(p.eval("Module.whirlbeak.pictures"), pictures)
        self.assertIn(p.eval("Module.whirlbeak.audio.ctx && Module.whirlbeak.audio.ctx.state"),
                      ("suspended", None))
        self.browser.send("Target.activateTarget", {"targetId": mine})
        self.browser.send("Target.closeTarget", {"targetId": other_id})
        p.wait(lambda: not p.eval("document.hidden"), 10, "the page shown")
        p.wait(lambda: len(self.trace()) > held, 10, "the game going on")
        after = float(self.trace()[held].split()[0])
        self.assertLess(after - last, 700, "the game's clock jumped by the hidden time")
        # No burst of frames: the next second makes no more pictures than a second in flight.
        start = p.eval("Module.whirlbeak.pictures")
        time.sleep(1.0)
        self.assertLess(p.eval("Module.whirlbeak.pictures") - start, 40)
        self.assertNoProblems()

    def test_a_key_script_hidden_halfway_gives_the_headless_trace(self):
        # The keys come at once but for a wait on the help page, whose key wait takes them
        # whenever they come: a real-time run reads them at the same calls as a headless one.
        script = "ENTER UP F1 wait:1500 ESC LEFT ESC"
        want = headless_events(script)
        p = self.open("?" + urllib.parse.urlencode({"trace": "console", "keys": script}))
        p.wait(lambda: "key 59" in events(self.trace()), 20, "the help page")
        other = self.browser.page()
        other_id = other.send("Target.getTargetInfo")["targetInfo"]["targetId"]
        self.browser.send("Target.activateTarget", {"targetId": other_id})
        p.wait(lambda: p.eval("document.hidden"), 10, "the page hidden")
        time.sleep(2.5)  # longer than the script's wait: nothing of it may pass meanwhile
        self.assertNotIn("key 27", events(self.trace()))
        self.browser.send("Target.closeTarget", {"targetId": other_id})
        self.browser.send("Target.activateTarget", {"targetId": p.send(
            "Target.getTargetInfo")["targetInfo"]["targetId"]})
        p.wait(lambda: p.eval(ENDED), 30, "the end of the run")
        self.assertEqual(events(self.trace()), want)


PHONE = {"mobile": True, "deviceScaleFactor": 3}


class TouchTest(Harness):
    def phone(self, width, height):
        p = self.open("?trace=console", touch=True)
        p.send("Emulation.setDeviceMetricsOverride", dict(PHONE, width=width, height=height,
                                                          screenOrientation={
                                                              "type": "portraitPrimary" if
                                                              height > width else
                                                              "landscapePrimary", "angle": 0}))
        p.send("Page.reload")
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        return p

    def box(self, selector):
        return self.page.eval("(() => { const r = document.querySelector(%r)"
                              ".getBoundingClientRect(); return [r.left, r.top, r.right, "
                              "r.bottom]; })()" % selector)

    def centre(self, code):
        x0, y0, x1, y1 = self.box(".pad [data-code=%s]" % code)
        return {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2}

    def touch(self, kind, *points):
        self.page.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
            dict(p, id=i) for i, p in points]})

    def test_controls_fit_a_phone_in_both_orientations_and_follow_the_thumbs(self):
        for width, height in ((390, 844), (844, 390)):
            with self.subTest(width=width, height=height):
                p = self.phone(width, height)
                # Every control at least 44x44 CSS px, its label inside it.
                sizes = p.eval("Array.from(document.querySelectorAll('#bar button, .pad "
                               "button')).map((b) => [b.textContent, b.offsetWidth, "
                               "b.offsetHeight, b.scrollWidth <= b.clientWidth])")
                self.assertEqual(len(sizes), 10)
                for label, w, h, inside in sizes:
                    self.assertGreaterEqual(min(w, h), 44, label)
                    self.assertTrue(inside, label)
                screen, dpad, keys = (self.box(s) for s in ("#screen", "#dpad", "#keys"))
                if width > height:  # the arrows left of the picture, the keys right of it
                    self.assertLessEqual(dpad[2], screen[0])
                    self.assertGreaterEqual(keys[0], screen[2])
                else:  # both under it
                    self.assertGreaterEqual(min(dpad[1], keys[1]), screen[3])
                    self.assertLess(dpad[0], keys[0])
                for b in (dpad, keys):
                    self.assertLessEqual(b[2], width)
                    self.assertLessEqual(b[3], height)
                self.assertEqual(p.eval("getComputedStyle(document.getElementById('app'))"
                                        ".userSelect"), "none")
                self.assertEqual(p.eval("getComputedStyle(document.getElementById('screen'))"
                                        ".touchAction"), "none")

                enter, left, right, up = (self.centre(c) for c in
                                          ("Enter", "ArrowLeft", "ArrowRight", "ArrowUp"))
                self.touch("touchStart", (0, enter))
                self.touch("touchEnd")
                p.wait(lambda: keys_of(self.trace()), 10, "the title card left")
                # A thumb slid from LEFT to RIGHT: LEFT let go, RIGHT pressed and held.
                self.touch("touchStart", (0, left))
                time.sleep(0.1)
                self.touch("touchMove", (0, right))
                time.sleep(0.7)
                self.touch("touchEnd")
                # Both thumbs at once: UP on the arrows, ENTER on the keys.
                self.touch("touchStart", (0, up), (1, enter))
                self.touch("touchEnd")
                want = r"^13 0 75 (0 77 ){2,}(0 72 13|13 0 72)$"
                got = lambda: " ".join(k.split()[1] for k in keys_of(self.trace()))  # noqa
                try:
                    p.wait(lambda: re.match(want, got()), 10, "both thumbs")
                except AssertionError:
                    self.assertRegex(got(), want)


class ShareTest(Harness):
    def test_a_shared_link_replays_the_flight_headless_and_in_the_page(self):
        p = self.open("?trace=console")
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        for name, pause in (("ENTER", 0.4), ("LEFT", 0.3), ("UP", 0.5), ("RIGHT", 0.2),
                            ("ESC", 0)):
            self.key(name)
            time.sleep(pause)
        p.wait(lambda: p.eval(ENDED), 20, "the end of the run")
        played = events(self.trace())
        p.eval("document.getElementById('share').click()")
        p.wait(lambda: p.eval("document.getElementById('shared').textContent"), 10, "the link")
        link = p.eval("document.getElementById('shared').textContent")
        self.assertTrue(link.startswith(self.server.url + "index.html?"), link)
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)
        self.assertEqual(query["trace"], ["console"])
        keys = query["keys"][0]

        self.assertEqual(headless_events(keys), played)
        self.page = q = self.browser.page()
        self.addCleanup(self.browser.send, "Target.closeTarget",
                        {"targetId": q.send("Target.getTargetInfo")["targetInfo"]["targetId"]})
        # The replay on a page that draws far slower than the one that recorded it: the keys
        # still come between the same pictures.
        q.send("Emulation.setCPUThrottlingRate", {"rate": 8})
        q.goto(link)
        q.wait(lambda: q.eval(ENDED), 60, "the end of the replay")
        self.assertEqual(events(self.trace()), played)

    def test_a_flight_too_long_for_a_link_says_so(self):
        p = self.open("")
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        p.eval("Module.whirlbeak.recorded.push(...new TextEncoder().encode("
               "'wait:10 LEFT '.repeat(800)))")
        p.eval("document.getElementById('share').click()")
        self.assertRegex(p.eval(STATUS), r"^whirlbeak: this flight is too long to share as a "
                                         r"link \(\d+ characters, at most 8000\)")
        self.assertTrue(p.eval("document.getElementById('shared').hidden"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
