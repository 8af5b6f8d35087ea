"""The browser page in real headless Chromium: pictures against the headless goldens, keys and
on-screen buttons, the console trace against a headless run of the same script, the tones that
reach the AudioWorklet, errors on the page, and no process left behind (PageTest); gamepads
through a scripted navigator.getGamepads (GamepadTest).

usage: test_web.py WEB_DIR WHIRLBEAK GOLDEN_DIR [unittest options] [PageTest | GamepadTest]"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

WEB_DIR, WHIRLBEAK, GOLDEN_DIR = sys.argv[1:4]
del sys.argv[1:4]
if cdp.CHROMIUM is None:
    print("test_web: chromium is not installed (tools/install-deps.sh web installs it)")
    sys.exit(77)

READY = "typeof Module !== 'undefined' && Module.whirlbeak && Module.whirlbeak.pictures > 0"
ENDED = "typeof Module !== 'undefined' && Module.whirlbeak && Module.whirlbeak.ended"


def golden(name):
    with open(os.path.join(GOLDEN_DIR, name + ".png"), "rb") as f:
        return cdp.decode_png(f.read())


def crop(image, x0, y0, x1, y1):
    _, _, rows = image
    return [rows[y][3 * x0:3 * (x1 + 1)] for y in range(y0, y1 + 1)]


def events(lines):
    """A trace's events without their times."""
    return [line.split(" ", 1)[1] for line in lines if " " in line]


def headless_events(script):
    """The events of a headless run of the key script, the reference a page's run must give."""
    with tempfile.TemporaryDirectory() as tmp:
        ref = os.path.join(tmp, "trace.txt")
        subprocess.run([WHIRLBEAK, "--video=headless", "--keys=" + script, "--trace=" + ref],
                       check=True, timeout=60)
        with open(ref) as f:
            return events(f.read().splitlines())


KEYS = {  # name: (code, key, virtual key code)
    "ENTER": ("Enter", "Enter", 13), "ESC": ("Escape", "Escape", 27), "F1": ("F1", "F1", 112),
    "F11": ("F11", "F11", 122),
    "UP": ("ArrowUp", "ArrowUp", 38), "DOWN": ("ArrowDown", "ArrowDown", 40),
    "LEFT": ("ArrowLeft", "ArrowLeft", 37), "RIGHT": ("ArrowRight", "ArrowRight", 39),
}


class Harness(unittest.TestCase):
    """A browser and a server for a class of tests, and the ways to drive a page."""

    @classmethod
    def setUpClass(cls):
        cls.server = cdp.Server(WEB_DIR)
        cls.browser = cdp.Browser()

    @classmethod
    def tearDownClass(cls):
        left = cls.browser.close()
        cls.server.close()
        if left:
            raise AssertionError("processes left behind by the browser: %s" % left)

    def open(self, query="", server=None, touch=False, script=None):
        """script: run in the page before its own scripts."""
        self.page = self.browser.page()
        if touch:
            self.page.send("Emulation.setTouchEmulationEnabled", {"enabled": True})
        if script:
            self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": script})
        self.page.goto((server or self.server).url + "index.html" + query)
        self.addCleanup(self.browser.send, "Target.closeTarget",
                        {"targetId": self.page.send("Target.getTargetInfo")["targetInfo"]
                         ["targetId"]})
        return self.page

    def trace(self):
        return [t for kind, t in self.page.console(("log",))]

    def key(self, name):
        self.page.key(*KEYS[name])

    def picture(self):
        return cdp.unscale(self.page.screenshot_of("#screen"))

    def await_picture(self, want, what, region=None):
        def shows():
            got = self.picture()
            if region is None:
                return got[2] == want[2]
            return crop(got, *region) == want

        self.page.wait(shows, 20, what, step=0.05)

    def assertNoProblems(self):
        self.assertEqual(self.page.problems(), [])


class PageTest(Harness):
    def test_title_card_and_help_page_equal_the_headless_goldens(self):
        p = self.open("?trace=console")
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        # 640x480 at a whole multiple: the viewport leaves room for 1280x960.
        box = p.eval("(() => { const r = document.querySelector('#screen')"
                     ".getBoundingClientRect(); return [r.width, r.height]; })()")
        self.assertEqual(box, [1280, 960])
        self.await_picture(golden("title"), "the title card")
        # F11 and Alt+Enter switch full screen, and type nothing: the title card still waits.
        fullscreen = "!!document.fullscreenElement"
        self.key("F11")
        p.wait(lambda: p.eval(fullscreen), 10, "full screen")
        p.wait(lambda: p.eval("document.querySelector('#screen').style.width") != "1280px", 10,
               "the picture fitted to the screen")
        self.await_picture(golden("title"), "the title card in full screen")
        for kind in ("keyDown", "keyUp"):
            p.send("Input.dispatchKeyEvent", {"type": kind, "code": "Enter", "key": "Enter",
                                              "windowsVirtualKeyCode": 13, "modifiers": 1})
        p.wait(lambda: not p.eval(fullscreen), 10, "the window again")
        self.assertFalse([e for e in events(self.trace()) if e.startswith("key ")])
        self.key("ENTER")
        self.key("F1")
        self.await_picture(golden("help"), "the help page")
        self.key("ESC")
        self.key("ESC")
        p.wait(lambda: p.eval(ENDED), 20, "the end of the run")
        self.assertEqual(p.eval("Module.whirlbeak.exitStatus"), 0)
        self.assertEqual(self.trace()[-1].split(" ", 1)[1], "end esc")
        self.assertNoProblems()

    def test_arrow_keys_move_the_helicopter(self):
        # The rows below the clouds' band and the rotor line: the helicopter's body alone.
        body = lambda name: crop(golden(name), 0, 12, 40, 30)  # noqa: E731
        self.assertNotEqual(body("chopper_left"), body("chopper_front"))
        p = self.open("?trace=console")
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        self.key("ENTER")
        self.await_picture(body("chopper_front"), "the helicopter at the start",
                           (299, 96, 339, 114))
        self.key("LEFT")
        self.await_picture(body("chopper_left"), "the helicopter 10 pixels left",
                           (289, 96, 329, 114))
        # Alt+X: the letter key's scan code, as in the window and the terminal.
        for kind in ("keyDown", "keyUp"):
            p.send("Input.dispatchKeyEvent", {"type": kind, "code": "KeyX", "key": "x",
                                              "windowsVirtualKeyCode": 88, "modifiers": 1})
        self.key("RIGHT")
        self.await_picture(body("chopper_right"), "the helicopter back, facing right",
                           (299, 96, 339, 114))
        keys = [e for e in events(self.trace()) if e.startswith("key ")]
        self.assertEqual(keys, ["key 13", "key 0", "key 75", "key 0", "key 45", "key 0", "key 77"])
        self.assertNoProblems()

    def test_a_held_key_stops_when_let_go(self):
        # The browser's repeat at 30 a second for two seconds, on the keyboard and on the
        # on-screen d-pad: the game reads what a PC's keyboard would type, and nothing of it
        # piles up: once let go, at most the one keystroke waiting is read.
        for touch in (False, True):
            with self.subTest(touch=touch):
                p = self.open("?trace=console", touch=touch)
                p.wait(lambda: p.eval(READY), 20, "the first picture")
                self.key("ENTER")
                p.wait(lambda: "key 13" in events(self.trace()), 10, "the flight")
                left = ("Input.dispatchKeyEvent", {"type": "keyDown", "code": "ArrowLeft",
                                                   "key": "ArrowLeft",
                                                   "windowsVirtualKeyCode": 37})
                if touch:
                    x, y = p.eval("(() => { const r = document.querySelector('.pad [data-code="
                                  "ArrowLeft]').getBoundingClientRect(); return [r.x + "
                                  "r.width / 2, r.y + r.height / 2]; })()")
                    p.send("Input.dispatchTouchEvent", {"type": "touchStart",
                                                        "touchPoints": [{"x": x, "y": y}]})
                    time.sleep(2.0)
                    p.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                else:
                    p.send(*left)
                    for _ in range(60):
                        time.sleep(1 / 30)
                        p.send(left[0], dict(left[1], autoRepeat=True))
                    p.send(left[0], dict(left[1], type="keyUp"))
                p.eval("console.log('let go')")
                time.sleep(1.5)
                lines = self.trace()
                gone = lines.index("let go")
                after = [e for e in events(lines[gone + 1:]) if e.startswith("key ")]
                held = [e for e in events(lines[:gone]) if e == "key 75"]
                self.assertLessEqual(len(after), 2, after)
                self.assertGreaterEqual(len(held), 6, "the held key did not repeat")
                self.assertNoProblems()

    def test_console_trace_and_worklet_tones_follow_the_headless_run(self):
        # Every key is typed at once: the game reads them at the same calls whatever the
        # timing, so the events are the headless run's, one for one.
        script = "ENTER UP UP F1 ESC DOWN LEFT ESC"
        want = headless_events(script)
        p = self.open("?" + urllib.parse.urlencode({"trace": "console", "keys": script}))
        p.wait(lambda: p.eval(ENDED), 30, "the end of the run")
        got = self.trace()
        self.assertEqual(events(got), want)
        self.assertNoProblems()

        # The worklet's edges against the trace's: a tone starts at a sound after silence and
        # ends at its nosound, each at sample round(t * 48) of the stream.
        p.wait(lambda: p.eval("Module.whirlbeak.audio.edges.length") > 0, 20, "tones")
        edges = p.eval("Module.whirlbeak.audio.edges")
        tones, start, last = [], None, None
        for line in got:
            t, what = line.split(" ", 1)
            t = float(t)
            if what.startswith("sound "):
                if start is None:
                    start = t
                    tones.append({"on": round(t * 48), "parts": []})
                if last is not None:
                    tones[-1]["parts"].append((last[1], t - last[0]))
                last = (t, int(what.split()[1]))
            elif what == "nosound" and start is not None:
                tones[-1]["parts"].append((last[1], t - last[0]))
                tones[-1]["off"] = round(t * 48)
                start = last = None
        played = [t for t in tones if t["on"] >= edges[0]["sample"] - 48]
        ons = [e for e in edges if e["kind"] == "on"]
        offs = [e for e in edges if e["kind"] == "off"]
        self.assertGreaterEqual(len(ons), 3, "too few tones reached the worklet")
        for e in ons:
            match = [t for t in played if abs(t["on"] - e["sample"]) <= 48]
            self.assertTrue(match, "a tone began at sample %d, where the trace has none"
                            % e["sample"])
        for e in offs:
            match = [t for t in played if abs(t.get("off", -10**9) - e["sample"]) <= 48]
            self.assertTrue(match, "a tone ended at sample %d, where the trace has no nosound"
                            % e["sample"])
            # 40 Hz and 20 Hz as long as the trace says: the wave's sign changes.
            want_changes = sum(2 * hz * ms / 1000 for hz, ms in match[0]["parts"])
            self.assertLess(abs(e["crossings"] - want_changes), 3, match[0])
        heard = {e["sample"] for e in ons}
        found = [t for t in played[:-1] if any(abs(t["on"] - s) <= 48 for s in heard)]
        self.assertGreaterEqual(len(found), 0.75 * (len(played) - 1), "tones lost on the way")

    def test_on_screen_buttons_play_on_a_touch_screen(self):
        p = self.open("?trace=console", touch=True)
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        self.assertEqual(p.eval("getComputedStyle(document.getElementById('dpad')).display"),
                         "grid")

        def tap(code):
            x, y = p.eval("(() => { const r = document.querySelector('.pad [data-code=%s]')"
                          ".getBoundingClientRect(); return [r.x + r.width / 2,"
                          " r.y + r.height / 2]; })()" % code)
            p.send("Input.dispatchTouchEvent", {"type": "touchStart",
                                                "touchPoints": [{"x": x, "y": y}]})
            p.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

        tap("Enter")
        tap("F1")
        self.await_picture(golden("help"), "the help page")
        tap("Escape")
        tap("Escape")
        p.wait(lambda: p.eval(ENDED), 20, "the end of the run")
        keys = [e for e in events(self.trace()) if e.startswith("key ")]
        self.assertEqual(keys, ["key 13", "key 0", "key 59", "key 27", "key 27"])
        self.assertNoProblems()

    def test_bad_options_and_a_missing_font_say_one_line(self):
        cases = [  # query, line on the page, whether the game still runs
            ("?volume=500", "whirlbeak: --volume: 500 is out of range", False),
            ("?trace=trace.txt", "whirlbeak: trace: the page writes its trace only to the "
             "console", False),
            # A name is an option's name: not one holding "=", nor a file option however spelt.
            ("?wav%3Dx.wav=", "whirlbeak: wav=x.wav: the page reads and writes no files", False),
            ("?keys-file%3D/etc/passwd=", "whirlbeak: keys-file=/etc/passwd: the page reads and "
             "writes no files", False),
            ("?screenshot%3Dx.png=", "whirlbeak: screenshot=x.png: the page reads and writes "
             "no files", False),
            ("?Record=x", "whirlbeak: Record: the page reads and writes no files", False),
            ("?keys_file=x", "whirlbeak: keys_file: the page reads and writes no files", False),
            ("?volume%3D5=", "whirlbeak: \"volume=5\" is not an option's name", False),
            ("?keys=ENTER%20shot:x.png", "whirlbeak: keys: shot:x.png: the page writes no "
             "files", False),
            ("?bogus=1", "whirlbeak: unknown option --bogus", False),
            # The page cannot run headless: a run that never yields would hold the tab.
            ("?video=headless&keys=ENTER%20wait:10000000000%20ESC", "whirlbeak: --video: "
             "headless is not a video mode; accepted: web or auto", False),
            # What the address gives is said as it came, not as the program would misread it.
            ("?keys=%00ESC", "whirlbeak: keys: the value holds a NUL character (%00), which "
             "no option takes", False),
            ("?volume=+5", "whirlbeak: volume: \" 5\" begins or ends with a blank (a + in an "
             "address is a blank); give the value without it", False),
            ("?keys=ENTER&keys=ESC", "whirlbeak: keys is given twice in the address; give it "
             "once", False),
        ]
        for query, line, runs in cases:
            with self.subTest(query=query):
                p = self.open(query)
                p.wait(lambda: p.eval("document.getElementById('status')?.textContent"), 20,
                       "a line on the page")
                self.assertTrue(p.eval("document.getElementById('status').textContent")
                                .startswith(line))
                errors = [t for k, t in p.console(("error",))]
                self.assertEqual(len(errors), 1, errors)
                self.assertTrue(errors[0].startswith(line), errors)
                self.assertEqual(p.eval("Module.whirlbeak.pictures"), 0)
                self.assertTrue(p.eval("document.getElementById('loading').hidden"))

        # --help and --version are shown on the page, and nothing says the game ended.
        for query, first in (("?help", "Usage: whirlbeak [OPTION]..."),
                             ("?version", "whirlbeak ")):
            with self.subTest(query=query):
                p = self.open(query)
                p.wait(lambda: p.eval(ENDED), 20, "the end of the run")
                text = p.eval("document.getElementById('text')")
                self.assertTrue(p.eval("!document.getElementById('text').hidden"))
                self.assertTrue(p.eval("document.getElementById('text').textContent")
                                .startswith(first), text)
                self.assertEqual(p.eval("document.getElementById('status').textContent"), "")
                self.assertEqual(p.eval("Module.whirlbeak.exitStatus"), 0)
                self.assertTrue(p.eval("document.getElementById('loading').hidden"))
                # The help names no option that the page refuses.
                self.assertNotRegex(p.eval("document.getElementById('text').textContent"),
                                    r"--(wav|screenshot|keys-file|record|gif)\b")

        # Without its font the page plays on, in the 8x8 font, and says so once.
        with tempfile.TemporaryDirectory() as tmp:
            for f in os.listdir(WEB_DIR):
                if f.split(".")[-1] in ("html", "js", "wasm"):
                    shutil.copy(os.path.join(WEB_DIR, f), tmp)
            server = cdp.Server(tmp)
            try:
                p = self.open("", server=server)
                p.wait(lambda: p.eval(READY), 20, "the first picture")
                p.wait(lambda: p.console(("warning",)), 20, "the font's warning")
                warnings = p.console(("warning",))
                self.assertEqual(len(warnings), 1, warnings)
                self.assertIn("cannot load the stroked font rowmant.jhf", warnings[0][1])
                self.assertEqual(p.eval("document.getElementById('status').textContent"),
                                 warnings[0][1])
                self.key("ENTER")
                p.wait(lambda: p.eval("Module.whirlbeak.pictures") > 2, 20, "the game going on")
            finally:
                server.close()


# The test page's gamepads: navigator.getGamepads gives what the test sets through
# window.gamepads (plug, unplug, press, axis) and counts how often the page asked.
SCRIPTED_GAMEPADS = """
(() => {
  const pads = [null, null, null, null];
  const g = window.gamepads = {
    calls: 0,
    plug(index, id, standard) {
      const buttons = [];
      for (let i = 0; i < 17; ++i) buttons.push({ pressed: false, touched: false, value: 0 });
      pads[index] = { index, id, mapping: standard ? 'standard' : '', connected: true,
                      buttons, axes: [0, 0, 0, 0], timestamp: performance.now() };
      window.dispatchEvent(new Event('gamepadconnected'));
    },
    unplug(index) { pads[index] = null; },
    press(index, button, down) {
      Object.assign(pads[index].buttons[button], { pressed: down, value: down ? 1 : 0 });
    },
    axis(index, axis, value) { pads[index].axes[axis] = value; },
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true,
    value() { g.calls++; return pads.slice(); } });
})();
"""
# The standard layout's buttons.
SOUTH, EAST, WEST, BACK, START, UP, LEFT = 0, 1, 2, 8, 9, 12, 14


class GamepadTest(Harness):
    def gamepads(self, call):
        return self.page.eval("window.gamepads." + call)

    def seen(self):
        """Waits until the page has looked at the gamepads twice more: it has seen the state."""
        calls = self.gamepads("calls")
        self.page.wait(lambda: self.gamepads("calls") >= calls + 2, 10, "the page's polls")

    def tap(self, button, pad=0):
        self.gamepads("press(%d, %d, true)" % (pad, button))
        self.seen()
        self.gamepads("press(%d, %d, false)" % (pad, button))
        self.seen()

    def told(self, line):
        full = "whirlbeak: " + line
        self.page.wait(lambda: full in [t for k, t in self.page.console(("info",))], 20, line)

    def test_gamepad_plays_as_the_keys_and_says_when_it_comes_and_goes(self):
        p = self.open("?trace=console", script=SCRIPTED_GAMEPADS)
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        self.gamepads("plug(0, 'Scripted pad', true)")
        self.told("gamepad connected: Scripted pad")
        self.tap(WEST)  # any button leaves the title card
        p.wait(lambda: "key 32" in events(self.trace()), 20, "the title card left")
        for button in (LEFT, SOUTH, START, EAST):  # EAST leaves the help page
            self.tap(button)
        # Held for a second: one keystroke at once, repeats after 500 ms, 10.9 a second.
        self.gamepads("press(0, %d, true)" % UP)
        time.sleep(1.0)
        self.gamepads("press(0, %d, false)" % UP)
        self.seen()
        self.gamepads("axis(0, 0, -1)")  # the stick, pushed left
        self.seen()
        self.gamepads("axis(0, 0, 0)")
        self.seen()
        self.gamepads("plug(1, 'Odd stick', false)")
        self.told("controller connected without a gamepad mapping, ignored: Odd stick")
        self.tap(SOUTH, pad=1)
        self.gamepads("unplug(0)")
        self.told("gamepad disconnected: Scripted pad")
        self.gamepads("plug(0, 'Scripted pad', true)")
        p.wait(lambda: len(p.console(("info",))) == 4, 20, "the pad plugged in again")
        self.tap(BACK)
        p.wait(lambda: p.eval(ENDED), 30, "the end of the run")
        self.assertEqual(p.eval("Module.whirlbeak.exitStatus"), 0)
        keys = " ".join(e.split()[1] for e in events(self.trace()) if e.startswith("key "))
        self.assertRegex(keys, r"^32 0 75 13 0 59 32 (0 72 ){2,15}0 75 27$")
        self.assertEqual([t for k, t in p.console(("info",))], [
            "whirlbeak: gamepad connected: Scripted pad",
            "whirlbeak: controller connected without a gamepad mapping, ignored: Odd stick",
            "whirlbeak: gamepad disconnected: Scripted pad",
            "whirlbeak: gamepad connected: Scripted pad"])
        self.assertNoProblems()

    def test_gamepad_off_leaves_the_gamepads_alone(self):
        p = self.open("?" + urllib.parse.urlencode(
            {"trace": "console", "gamepad": "off", "keys": "wait:500 ENTER wait:1000 ESC"}),
            script=SCRIPTED_GAMEPADS)
        p.wait(lambda: p.eval(READY), 20, "the first picture")
        self.gamepads("plug(0, 'Scripted pad', true)")
        self.gamepads("press(0, %d, true)" % WEST)
        p.wait(lambda: p.eval(ENDED), 30, "the end of the run")
        keys = [e for e in events(self.trace()) if e.startswith("key ")]
        self.assertEqual(keys, ["key 13", "key 27"])
        self.assertEqual(self.gamepads("calls"), 0)
        self.assertEqual(p.console(("info",)), [])
        self.assertNoProblems()


if __name__ == "__main__":
    unittest.main(verbosity=2)
