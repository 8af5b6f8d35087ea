"""Firefox and WebKit, driven as the page's tests drive Chromium: Firefox headless over its own
Marionette protocol (built into Debian's firefox-esr), WebKit's MiniBrowser under Xvfb through
Debian's WebKitWebDriver (W3C WebDriver over HTTP). Python's standard library only.

Each engine gives goto(url), eval(body) (a function body that returns a JSON value, awaited
when it returns a promise), keys(names) (trusted key presses: press and release each) and
close() (returns the pids that outlived it)."""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

FIREFOX = shutil.which("firefox-esr") or shutil.which("firefox")
WEBKIT_DRIVER = shutil.which("WebKitWebDriver")
MINIBROWSER = next((p for p in ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                                "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
                    if os.access(p, os.X_OK)), None)
XVFB = shutil.which("Xvfb")
PULSEAUDIO = shutil.which("pulseaudio")

# WebDriver's codes of the keys the game reads.
KEYS = {"ENTER": "\ue007", "ESC": "\ue00c", "LEFT": "\ue012", "UP": "\ue013",
        "RIGHT": "\ue014", "DOWN": "\ue015", "F1": "\ue031"}


class Transient(RuntimeError):
    """An answer a driver could not give this time (WebKitWebDriver's "Could not parse script
    result" for a script that met a document still loading): a wait asks again."""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        try:
            got = predicate()
            if got:
                return got
        except (OSError, ValueError, Transient):
            pass
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


def key_actions(names):
    steps = []
    for name in names:
        steps += [{"type": "keyDown", "value": KEYS[name]}, {"type": "keyUp", "value": KEYS[name]}]
    return [{"type": "key", "id": "keyboard", "actions": steps}]


def stop(procs):
    """Ends each process group; returns the pids still alive after 10 s."""
    for p in procs:
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    left = []
    for p in procs:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            left.append(p.pid)
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
    return left


class Pulse:
    """A private PulseAudio server with a null sink, for an engine that plays only through a
    sound server; env: what a client needs to reach it. None when pulseaudio is missing."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="wb-pa-")
        run = os.path.join(self.dir, "run")
        os.makedirs(os.path.join(run, "pulse"), mode=0o700)
        socket_path = os.path.join(run, "native")
        with open(os.path.join(self.dir, "server.pa"), "w") as f:
            f.write("load-module module-null-sink sink_name=whirl rate=48000 channels=2\n"
                    "load-module module-native-protocol-unix socket=%s auth-anonymous=1\n"
                    "set-default-sink whirl\n" % socket_path)
        with open(os.path.join(self.dir, "client.conf"), "w") as f:
            f.write("autospawn = no\n")
        self.env = {"HOME": self.dir, "XDG_RUNTIME_DIR": run,
                    "PULSE_RUNTIME_PATH": os.path.join(run, "pulse"),
                    "PULSE_STATE_PATH": os.path.join(self.dir, "state"),
                    "PULSE_SERVER": "unix:" + socket_path,
                    "PULSE_CLIENTCONFIG": os.path.join(self.dir, "client.conf")}
        self.proc = subprocess.Popen(
            [PULSEAUDIO, "-n", "-F", os.path.join(self.dir, "server.pa"), "--daemonize=no",
             "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes"],
            env=dict(os.environ, **self.env), start_new_session=True,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(socket_path), 10, "pulseaudio")

    def close(self):
        left = stop([self.proc])
        shutil.rmtree(self.dir, ignore_errors=True)
        return left


def script(body):
    """body as an async script whose promise's value is handed back."""
    return ("const done = arguments[arguments.length - 1];"
            "Promise.resolve((() => {%s})()).then((v) => done({ok: v}),"
            " (e) => done({error: String(e)}));" % body)


class Firefox:
    name = "Firefox"

    def __init__(self):
        self.pulse = Pulse()
        self.profile = tempfile.mkdtemp(prefix="whirlbeak-firefox-")
        port = free_port()
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for pref, value in (("marionette.port", port),
                                ("browser.shell.checkDefaultBrowser", False),
                                ("datareporting.policy.dataSubmissionEnabled", False),
                                ("toolkit.telemetry.reportingpolicy.firstRun", False),
                                ("browser.startup.homepage_override.mstone", "ignore"),
                                ("app.update.disabledForTesting", True),
                                ("browser.aboutwelcome.enabled", False)):
                f.write("user_pref(%s, %s);\n" % (json.dumps(pref), json.dumps(value)))
        self.proc = subprocess.Popen(
            [FIREFOX, "--headless", "--marionette", "--no-remote", "--profile", self.profile,
             "about:blank"], start_new_session=True, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, MOZ_HEADLESS_WIDTH="1400", MOZ_HEADLESS_HEIGHT="1200",
                     **self.pulse.env))
        self.sock = wait_for(lambda: socket.create_connection(("127.0.0.1", port), timeout=60),
                             60, "Firefox's Marionette port")
        self.reader = self.sock.makefile("rb")
        self.next = 0
        self._read()  # the greeting
        self._call("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {
            "timeouts": {"script": 60000}}}})

    def _read(self):
        length = b""
        while not length.endswith(b":"):
            c = self.reader.read(1)
            if not c:
                raise RuntimeError("Firefox closed its Marionette connection")
            length += c
        return json.loads(self.reader.read(int(length[:-1])))

    def _call(self, command, params):
        self.next += 1
        data = json.dumps([0, self.next, command, params]).encode()
        self.sock.sendall(b"%d:%s" % (len(data), data))
        while True:
            kind, number, error, result = self._read()
            if kind == 1 and number == self.next:
                if error:
                    raise RuntimeError("%s: %s" % (command, error))
                return result

    def goto(self, url):
        self._call("WebDriver:Navigate", {"url": url})

    def eval(self, body):
        got = self._call("WebDriver:ExecuteAsyncScript", {"script": script(body),
                                                           "args": []})["value"]
        if "error" in got:
            raise RuntimeError(got["error"])
        return got.get("ok")

    def keys(self, names):
        self._call("WebDriver:PerformActions", {"actions": key_actions(names)})

    def close(self):
        try:
            self._call("Marionette:Quit", {"flags": ["eForceQuit"]})
        except (OSError, RuntimeError):
            pass
        self.sock.close()
        try:
            self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            pass
        left = stop([self.proc]) + self.pulse.close()
        shutil.rmtree(self.profile, ignore_errors=True)
        return left


class WebKit:
    name = "WebKit"

    def __init__(self):
        self.procs = []
        self.pulse = Pulse()
        read, write = os.pipe()
        xvfb = subprocess.Popen([XVFB, "-displayfd", str(write), "-screen", "0", "1400x1200x24",
                                 "-nolisten", "tcp"], pass_fds=(write,), start_new_session=True,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.procs.append(xvfb)
        os.close(write)
        with os.fdopen(read) as f:
            display = f.readline().strip()
        if not display:
            stop(self.procs)
            raise RuntimeError("Xvfb did not start")
        port = free_port()
        self.url = "http://127.0.0.1:%d" % port
        self.procs.append(subprocess.Popen(
            [WEBKIT_DRIVER, "--port=%d" % port], start_new_session=True,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, DISPLAY=":" + display, WAYLAND_DISPLAY="", **self.pulse.env)))
        wait_for(lambda: self._http("GET", "/status"), 30, "WebKitWebDriver")
        self.session = self._http("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": MINIBROWSER, "args": ["--automation"]},
            "timeouts": {"script": 60000}}}})["sessionId"]

    def _http(self, method, path, body=None):
        request = urllib.request.Request(
            self.url + path, method=method, headers={"Content-Type": "application/json"},
            data=None if body is None else json.dumps(body).encode())
        try:
            with urllib.request.urlopen(request, timeout=120) as f:
                return json.loads(f.read())["value"]
        except urllib.error.HTTPError as e:
            why = e.read()[:500]
            kind = Transient if b"Could not parse script result" in why else RuntimeError
            raise kind("%s %s: %s" % (method, path, why)) from None

    def _call(self, method, path, body=None):
        return self._http(method, "/session/%s%s" % (self.session, path), body)

    def goto(self, url):
        self._call("POST", "/url", {"url": url})

    def eval(self, body):
        got = self._call("POST", "/execute/async", {"script": script(body), "args": []})
        if "error" in got:
            raise RuntimeError(got["error"])
        return got.get("ok")

    def keys(self, names):
        self._call("POST", "/actions", {"actions": key_actions(names)})

    def close(self):
        try:
            self._call("DELETE", "")
        except (OSError, RuntimeError):
            pass
        return stop(self.procs) + self.pulse.close()


def available(engine):
    """What is missing for the engine, or None."""
    if not PULSEAUDIO:
        return "pulseaudio"
    if engine is Firefox:
        return None if FIREFOX else "firefox-esr"
    missing = [n for n, p in (("webkit2gtk-driver", WEBKIT_DRIVER), ("MiniBrowser", MINIBROWSER),
                              ("xvfb", XVFB)) if not p]
    return ", ".join(missing) or None
