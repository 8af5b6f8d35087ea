"""Headless Chromium driven over the DevTools protocol on a pipe, with the page served from a
local folder; Python's standard library only. Used by the page's tests and benchmarks."""

import http.server
import json
import os
import queue
import shutil
import signal
import socketserver
import struct
import subprocess
import tempfile
import threading
import time
import zlib

CHROMIUM = next((p for p in ("/usr/lib/chromium/chromium", shutil.which("chromium") or "")
                 if p and os.access(p, os.X_OK)), None)


class Server:
    """The folder on 127.0.0.1 at a free port, as any static host would serve it; gzip: its
    files gzipped to a browser that takes them so, as most hosts do."""

    def __init__(self, folder, gzip=False):
        self.requests = {}  # path: how many times it was asked for
        requests = self.requests

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript",
                              ".webmanifest": "application/manifest+json"}

            def __init__(self, *a, **kw):
                super().__init__(*a, directory=folder, **kw)

            def do_GET(self):
                name = self.path.split("?")[0]
                requests[name] = requests.get(name, 0) + 1
                path = self.translate_path(self.path)
                if os.path.isdir(path):
                    path = os.path.join(path, "index.html")
                if not gzip or "gzip" not in self.headers.get("Accept-Encoding", "") or \
                        not os.path.isfile(path):
                    return super().do_GET()
                with open(path, "rb") as f:
                    body = zlib.compress(f.read(), 9, wbits=31)
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        class Threaded(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True

        self.httpd = Threaded(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def descendants(pid):
    """The pids of pid's children, grandchildren, ... from /proc."""
    kids = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                kids.setdefault(ppid, []).append(int(d))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [], [pid]
    while todo:
        for k in kids.get(todo.pop(), []):
            out.append(k)
            todo.append(k)
    return out


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Browser:
    """One headless Chromium with a fresh profile; page() opens a tab."""

    def __init__(self, width=1400, height=1200, extra=(), gpu=False):
        """extra: more of Chromium's switches; gpu: with its GPU process, as a user's runs."""
        if CHROMIUM is None:
            raise RuntimeError("no chromium")
        self.profile = tempfile.mkdtemp(prefix="whirlbeak-chromium-")
        to_chrome_r, self._to_chrome = os.pipe()
        self._from_chrome, from_chrome_w = os.pipe()
        args = [CHROMIUM, "--headless", "--remote-debugging-pipe",
                "--user-data-dir=" + self.profile, "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-dev-shm-usage", "--no-default-browser-check",
                "--autoplay-policy=no-user-gesture-required",
                "--disable-background-timer-throttling",
                "--disable-backgrounding-occluded-windows", "--disable-renderer-backgrounding",
                "--window-size=%d,%d" % (width, height), *extra, "about:blank"]
        if not gpu:
            args.insert(1, "--disable-gpu")
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root

        def child():
            os.dup2(to_chrome_r, 3)
            os.dup2(from_chrome_w, 4)

        self.proc = subprocess.Popen(args, preexec_fn=child, pass_fds=(3, 4),
                                     start_new_session=True, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self._next = 0
        self._replies = {}
        self._cond = threading.Condition()
        self.events = []  # (sessionId, method, params), in the order they came
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buf = b""
        while True:
            try:
                chunk = os.read(self._from_chrome, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                with self._cond:
                    self._replies[None] = "closed"
                    self._cond.notify_all()
                return
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                with self._cond:
                    if "id" in msg:
                        self._replies[msg["id"]] = msg
                    else:
                        self.events.append((msg.get("sessionId"), msg["method"],
                                            msg.get("params", {})))
                    self._cond.notify_all()

    def send(self, method, params=None, session=None, timeout=30):
        with self._cond:
            self._next += 1
            mid = self._next
        msg = {"id": mid, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self._to_chrome, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._cond:
            while mid not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0 or None in self._replies:
                    raise RuntimeError("no reply to %s" % method)
                self._cond.wait(left)
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise RuntimeError("%s: %s" % (method, reply["error"]))
        return reply.get("result", {})

    def page(self):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, session)

    def renderer_pids(self):
        """The renderer processes (by their command line)."""
        return self.pids_of(b"--type=renderer")

    def pids_of(self, *switches):
        """The browser's processes whose command line holds one of the switches."""
        out = []
        for pid in descendants(self.proc.pid):
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    line = f.read()
                if any(s in line for s in switches):
                    out.append(pid)
            except OSError:
                pass
        return out

    def close(self):
        """Closes the browser; returns the pids that outlived it (none, normally)."""
        family = [self.proc.pid] + descendants(self.proc.pid)
        try:
            self.send("Browser.close", timeout=10)
        except RuntimeError:
            pass
        try:
            self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            pass
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and any(alive(p) for p in family):
            time.sleep(0.05)
        left = [p for p in family if alive(p)]
        if left or self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        for fd in (self._to_chrome, self._from_chrome):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)
        return left


class Page:
    """A tab: its console, its exceptions and log entries, and a few ways to drive it."""

    def __init__(self, browser, session):
        self.b = browser
        self.session = session
        for domain in ("Runtime", "Page", "Log"):
            self.send(domain + ".enable")

    def send(self, method, params=None, timeout=30):
        return self.b.send(method, params, self.session, timeout)

    def _events(self, method):
        with self.b._cond:
            return [p for s, m, p in self.b.events if s == self.session and m == method]

    def console(self, kinds=None):
        """(type, text) of every console call so far; type: log, warning, error, ..."""
        out = []
        for p in self._events("Runtime.consoleAPICalled"):
            if kinds is None or p["type"] in kinds:
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in p["args"])
                out.append((p["type"], text))
        return out

    def problems(self):
        """Console errors and warnings, uncaught exceptions and the browser's own error log
        entries (a file that did not load, say), as lines."""
        lines = ["console.%s: %s" % kv for kv in self.console(("error", "warning", "assert"))]
        for p in self._events("Runtime.exceptionThrown"):
            d = p["exceptionDetails"]
            lines.append("exception: %s" % d.get("exception", {}).get("description", d["text"]))
        for p in self._events("Log.entryAdded"):
            e = p["entry"]
            if e["level"] in ("error", "warning"):
                lines.append("log %s: %s %s" % (e["level"], e["text"], e.get("url", "")))
        return lines

    def goto(self, url):
        self.send("Page.navigate", {"url": url})

    def eval(self, expression, timeout=30):
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": True}, timeout)
        if "exceptionDetails" in r:
            raise RuntimeError("%s: %s" % (expression, r["exceptionDetails"]))
        return r["result"].get("value")

    def wait(self, predicate, timeout=20, what="a condition", step=0.02):
        deadline = time.monotonic() + timeout
        while True:
            v = predicate()
            if v:
                return v
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s" % what)
            time.sleep(step)

    def key(self, code, key, vk, text=None):
        """One press and release, as a keyboard gives it."""
        down = {"type": "keyDown", "code": code, "key": key, "windowsVirtualKeyCode": vk}
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent",
                  {"type": "keyUp", "code": code, "key": key, "windowsVirtualKeyCode": vk})

    def screenshot_of(self, selector):
        """A PNG of the element's box as the page shows it, decoded: (w, h, rgb rows)."""
        box = self.eval("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                        " return [r.x, r.y, r.width, r.height]; })()" % json.dumps(selector))
        shot = self.send("Page.captureScreenshot", {
            "format": "png", "clip": {"x": box[0], "y": box[1], "width": box[2],
                                      "height": box[3], "scale": 1}})
        import base64
        return decode_png(base64.b64decode(shot["data"]))


def decode_png(data):
    """8-bit grey, RGB, palette or RGBA PNG, not interlaced -> (w, h, [bytes of RGB per row])."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0, "unsupported PNG"
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = w * channels
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if ctype == 2:
            rows.append(bytes(line))
        elif ctype == 6:
            rows.append(bytes(v for i, v in enumerate(line) if i % 4 != 3))
        elif ctype == 3:
            rows.append(b"".join(palette[3 * v:3 * v + 3] for v in line))
        elif ctype == 0:
            rows.append(bytes(v for v in line for _ in range(3)))
        else:
            rows.append(bytes(line[i] for i in range(0, stride, 2) for _ in range(3)))
    return w, h, rows


def unscale(image, w=640, h=200):
    """The w x h picture under a nearest-neighbour enlargement: each pixel read at its centre."""
    sw, sh, rows = image
    out = []
    for y in range(h):
        row = rows[min(sh - 1, int((y + 0.5) * sh / h))]
        out.append(b"".join(row[3 * int((x + 0.5) * sw / w):3 * int((x + 0.5) * sw / w) + 3]
                            for x in range(w)))
    return w, h, out
