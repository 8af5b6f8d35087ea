"""The page in Firefox and in WebKit, the engines beside Chromium it plays in: its first
picture, trusted keys that fly and start the sound, a key script in the address that ends on
the headless run's picture, a flight shared as a link that the headless run and the page
replay to the same picture, a flight offline from the service worker's files, and links the
page refuses at once.

usage: test_web_engines.py WEB_DIR WHIRLBEAK GOLDEN_DIR [unittest options] FirefoxTest|WebKitTest"""

import base64
import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import engines  # noqa: E402

WEB_DIR, WHIRLBEAK, GOLDEN_DIR = sys.argv[1:4]
del sys.argv[1:4]
ENGINE = {"FirefoxTest": engines.Firefox, "WebKitTest": engines.WebKit}[sys.argv[-1].split(".")[0]]
if engines.available(ENGINE):
    print("test_web_engines: %s is not installed (tools/install-deps.sh test installs it)"
          % engines.available(ENGINE))
    sys.exit(77)

GAME = "(typeof Module !== 'undefined' && Module.whirlbeak) || {}"
# The canvas's pixels as RGB, base64.
CANVAS = ("const d = document.getElementById('screen').getContext('2d')"
          ".getImageData(0, 0, 640, 200).data; let s = '';"
          "for (let i = 0; i < d.length; i += 4)"
          " s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
          "return btoa(s);")


def rows_of_png(path):
    with open(path, "rb") as f:
        _, _, rows = cdp.decode_png(f.read())
    return b"".join(rows)


class EngineTest(unittest.TestCase):
    # A browser of its own for each test: what one test leaves (a service worker, a page that
    # crashed) is not the next one's start.
    def setUp(self):
        self.server = cdp.Server(WEB_DIR)
        self.addCleanup(self.server.close)
        self.browser = ENGINE()
        self.addCleanup(self.closed)

    def closed(self):
        left = self.browser.close()
        if left:
            raise AssertionError("processes left behind by %s: %s" % (ENGINE.name, left))

    def game(self, what):
        return self.browser.eval("return (%s)%s;" % (GAME, what))

    def open(self, query=""):
        self.browser.goto(self.server.url + "index.html" + query)

    def wait(self, predicate, timeout, what):
        engines.wait_for(predicate, timeout, what)

    def picture(self):
        return base64.b64decode(self.browser.eval(CANVAS))

    def status(self):
        return self.browser.eval("return document.getElementById('status').textContent;")

    def test_the_keys_fly_start_the_sound_and_end_the_run(self):
        self.open()
        try:
            self.wait(lambda: self.game(".pictures"), 30, "the first picture")
        except AssertionError:
            # WebKit's web process now and then dies loading a page on a busy machine, the
            # browser's fault, not the page's: one more browser, said in the log; a second
            # miss fails.
            try:
                status = self.status()
            except Exception as e:  # the page or the browser gone
                status = "unreadable: %s" % e
            print("no first picture in %s (status %r); once more in a new browser"
                  % (ENGINE.name, status), flush=True)
            self.closed()
            self.browser = ENGINE()
            self.open()
            self.wait(lambda: self.game(".pictures"), 30, "the first picture")
        title = rows_of_png(os.path.join(GOLDEN_DIR, "title.png"))
        self.wait(lambda: self.picture() == title, 20, "the title card")
        self.browser.keys(["ENTER"])
        self.wait(lambda: self.picture() != title, 20, "the flight")
        # A key is the player's doing: the sound starts, into the private sound server.
        self.wait(lambda: self.browser.eval(
            "const a = Module.whirlbeak.audio; return !!a.node && a.ctx.state === 'running';"),
            20, "the sound started")
        self.assertEqual(self.status(), "")
        self.browser.keys(["ESC", "ESC"])
        self.wait(lambda: self.game(".ended"), 20, "the end of the run")
        self.assertEqual(self.game(".exitStatus"), 0)

    def test_a_key_script_in_the_address_ends_on_the_headless_picture(self):
        script = "ENTER UP UP RIGHT RIGHT F1 ESC DOWN LEFT LEFT ESC"
        with tempfile.TemporaryDirectory() as tmp:
            shot = os.path.join(tmp, "end.png")
            subprocess.run([WHIRLBEAK, "--video=headless", "--keys=" + script,
                            "--screenshot=" + shot], check=True, timeout=60)
            want = rows_of_png(shot)
        self.open("?" + urllib.parse.urlencode({"keys": script}))
        self.wait(lambda: self.game(".ended"), 60, "the end of the run")
        self.assertEqual(self.game(".exitStatus"), 0)
        self.assertTrue(self.picture() == want, "the last picture is not the headless run's")

    def test_a_shared_link_replays_the_flight_as_the_headless_run_does(self):
        self.open()
        self.wait(lambda: self.game(".pictures"), 30, "the first picture")
        for name, pause in (("ENTER", 0.4), ("LEFT", 0.3), ("UP", 0.5), ("RIGHT", 0.2),
                            ("ESC", 0)):
            self.browser.keys([name])
            time.sleep(pause)
        self.wait(lambda: self.game(".ended"), 20, "the end of the run")
        played = self.picture()
        self.browser.eval("document.getElementById('share').click();")
        link = self.browser.eval("return document.getElementById('shared').textContent;")
        self.assertTrue(link.startswith(self.server.url + "index.html?"), link)
        keys = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)["keys"][0]
        with tempfile.TemporaryDirectory() as tmp:
            shot = os.path.join(tmp, "end.png")
            subprocess.run([WHIRLBEAK, "--video=headless", "--keys=" + keys,
                            "--screenshot=" + shot], check=True, timeout=60)
            self.assertTrue(rows_of_png(shot) == played, "the headless replay ends elsewhere")
        self.browser.goto(link)
        self.wait(lambda: self.game(".ended"), 60, "the end of the replay")
        self.assertTrue(self.picture() == played, "the replay in the page ends elsewhere")

    def test_once_loaded_the_page_plays_with_the_server_gone(self):
        server = cdp.Server(WEB_DIR)
        try:
            self.browser.goto(server.url + "index.html")
            self.wait(lambda: self.game(".pictures"), 30, "the first picture")
            self.wait(lambda: self.browser.eval(
                "return navigator.serviceWorker.ready.then(() => caches.keys()).then((k) => "
                "k.length > 0 && caches.open(k[0])).then((c) => c && c.keys())"
                ".then((r) => r && r.length >= 9);"), 30, "the page's files kept")
        finally:
            server.close()
        self.browser.goto(server.url + "index.html?keys=ENTER%20UP%20ESC")
        self.wait(lambda: self.game(".ended"), 30, "a flight without the server")
        self.assertEqual(self.game(".exitStatus"), 0)
        self.assertGreater(self.game(".pictures"), 0)

    def test_links_the_page_cannot_be_are_refused_at_once(self):
        for query, line in (
                ("?video=headless&keys=ENTER%20wait:10000000000%20ESC",
                 "whirlbeak: --video: headless is not a video mode"),
                ("?keys=%00ESC", "whirlbeak: keys: the value holds a NUL character"),
                ("?volume=+5", "whirlbeak: volume: \" 5\" begins or ends with a blank")):
            with self.subTest(query=query):
                start = time.monotonic()
                self.open(query)
                self.wait(lambda: self.status(), 20, "the page's line")
                self.assertTrue(self.status().startswith(line), self.status())
                self.assertEqual(self.game(".pictures"), 0)
                # The tab still answers at once: nothing holds it.
                self.assertLess(time.monotonic() - start, 20)
                self.assertEqual(self.browser.eval("return 6 * 7;"), 42)


class FirefoxTest(EngineTest):
    pass


class WebKitTest(EngineTest):
    pass


if __name__ == "__main__":
    unittest.main(verbosity=2)
