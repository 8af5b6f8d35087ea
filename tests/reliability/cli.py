#!/usr/bin/env python3
"""The program's outside as a user meets it, through the real binary: command lines it must
refuse, captures it cannot create or cannot complete, displays it cannot reach. Each case is
judged by the exit status, every line on standard error, standard output, and the files the run
leaves behind (complete ones only, never a temporary file).

usage: cli.py WHIRLBEAK FAILCALL_LIBRARY WORKDIR
Exits 0 when every case holds, 1 with one block per failing case.
"""
import os
import re
import subprocess
import sys
from dataclasses import dataclass, field

from table import run_table, status_and_lines

HERE = os.path.dirname(os.path.abspath(__file__))
BIN, FAILCALL, WORK = (os.path.abspath(a) for a in sys.argv[1:4])

GUARD = re.escape("BGI Error: Graphics not initialized (use 'initgraph')")
CAPS = ["--trace=t.txt", "--wav=w.wav", "--screenshot=s.png"]
FLIGHT = "--keys=ENTER wait:300 ESC"  # a short headless game that ends by its ESC
UNSET = None


def free_x_display():
    """A display number no X server listens on (Xvfb -displayfd takes the lowest free ones)."""
    n = 700
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return f":{n}"


DEAD_X = free_x_display()


def built_modes():
    """The --video modes of this build, from its --help (a packager may leave backends out)."""
    out = subprocess.run([BIN, "--help"], stdout=subprocess.PIPE).stdout.decode()
    line = re.search(r"--video=MODE\s+([^(]*)", out).group(1)
    return set(re.findall(r"[a-z]+", line)) - {"or"}


MODES = built_modes()


def needs(case):
    """The backends a case's expectations hold for: the one it names, both for the default."""
    named = {m for a in case.args for m in re.findall(r"^--video=(\w+)", a)}
    return named or ({"window", "terminal"} if case.name.startswith("auto") else set())


@dataclass
class Case:
    name: str
    args: list
    status: int
    errs: list = field(default_factory=list)  # a pattern each line of stderr begins with
    out: str = ""  # pattern for the whole of stdout; "" = nothing
    leaves: dict = field(default_factory=dict)  # file -> trace end reason (None: not a trace)
    env: dict = field(default_factory=dict)  # UNSET removes a variable
    stdin: bytes = b""
    fail: str = ""  # a call the failcall library makes fail


def cases():
    # Fixtures of every case's directory: a script, a script with an error, a directory.
    bad_token = 'key script token 3 "nonsense"'
    return [
        # --- asked for information: printed, status 0, nothing created -----------------------
        Case("help", ["--help"] + CAPS, 0, out=r"(?s)Usage: whirlbeak .*--keys-file.*"),
        Case("version", ["--version"] + CAPS, 0, out=r"whirlbeak \d+\.\d+\.\d+\n"),
        # --- refused before anything starts: status 2, one line, nothing left -----------------
        Case("unknown option", ["--video=headless", "--bogus"] + CAPS, 2, [r"whirlbeak: .*--bogus"]),
        Case("keys file missing", ["--video=headless", "--keys-file=nosuch.keys"] + CAPS, 2,
             [r"whirlbeak: .*nosuch\.keys.*: No such file or directory"]),
        Case("keys file syntax", ["--video=headless", "--keys-file=bad.keys"] + CAPS, 2,
             [r"whirlbeak: " + re.escape(bad_token) + ".*accepted: .*ENTER"]),
        Case("empty argument", ["--video=headless", ""] + CAPS, 2,
             [r"whirlbeak: an empty argument; whirlbeak takes only options; see whirlbeak --help$"]),
        Case("keys syntax", ["--video=headless", "--keys=ENTER wait:1x"] + CAPS, 2,
             [r'whirlbeak: key script token 2 "wait:1x"']),
        Case("audio on headless", ["--video=headless", "--audio=on"] + CAPS, 2,
             [r"whirlbeak: --audio=on: .*headless.*--audio=off"]),
        Case("screenshot dir missing", ["--video=headless", "--screenshot=nodir/s.png",
                                        "--trace=t.txt", "--wav=w.wav"], 2,
             [r"whirlbeak: cannot create nodir/s\.png: No such file or directory"]),
        Case("screenshot is a dir", ["--video=headless", "--screenshot=adir", "--trace=t.txt"], 2,
             [r"whirlbeak: cannot create adir: Is a directory"]),
        Case("shot token dir missing", ["--video=headless", "--keys=ENTER shot:nodir/x.png ESC",
                                        "--trace=t.txt", "--wav=w.wav"], 2,
             [r"whirlbeak: cannot create nodir/x\.png: No such file or directory"]),
        Case("wav dir missing", ["--video=headless", "--wav=nodir/w.wav", "--trace=t.txt",
                                 "--screenshot=s.png"], 2,
             [r"whirlbeak: cannot create nodir/w\.wav: No such file or directory"]),
        # The WAV is open by then: it must go too.
        Case("trace dir missing", ["--video=headless", "--trace=nodir/t.txt", "--wav=w.wav",
                                   "--screenshot=s.png"], 2,
             [r"whirlbeak: cannot create nodir/t\.txt: No such file or directory"]),
        # One number syntax for options and scripts: digits alone, leading zeros decimal.
        Case("volume with a sign", ["--video=headless", "--volume=+50"] + CAPS, 2,
             [r"whirlbeak: --volume: \+50 is not a whole number; accepted: a whole number "
              r"from 0 to 100$"]),
        Case("wait with a sign", ["--video=headless", "--keys=ENTER wait:+5 ESC"] + CAPS, 2,
             [r'whirlbeak: key script token 2 "wait:\+5": the wait is not a whole number']),
        Case("volume with leading zeros", ["--video=headless", "--volume=050", FLIGHT,
                                           "--trace=t.txt"], 0, leaves={"t.txt": "esc"}),
        # What the user wrote is shown as written: UTF-8 as it is, the rest as \xNN.
        Case("UTF-8 in a script token", ["--video=headless", "--keys=ENTER caf\u00e9"] + CAPS, 2,
             ['whirlbeak: key script token 2 "caf\u00e9": unknown key name; accepted: ENTER']),
        Case("UTF-8 in a key file's name", ["--video=headless", "--keys-file=caf\u00e9.txt"], 2,
             ["whirlbeak: cannot read the key script caf\u00e9\\.txt: No such file"]),
        Case("invalid bytes in a key file's name", ["--video=headless", os.fsdecode(b"--keys-file=caf\xe9")],
             2, [r"whirlbeak: cannot read the key script caf\\xe9: No such file"]),
        # --- read from standard input -----------------------------------------------------------
        Case("keys file stdin", ["--video=headless", "--keys-file=-", "--trace=t.txt"], 0,
             leaves={"t.txt": "esc"}, stdin=b"ENTER wait:300\nESC # typed by a pipe\n"),
        # Saved by an editor that begins UTF-8 with a byte-order mark.
        Case("keys file with a byte-order mark", ["--video=headless", "--keys-file=-",
                                                  "--trace=t.txt"], 0,
             leaves={"t.txt": "esc"}, stdin=b"\xef\xbb\xbfENTER wait:300 ESC\n"),
        # --- a capture that fails at the end: status 1, one line, the others complete ----------
        Case("trace to a full device", ["--video=headless", FLIGHT, "--trace=/dev/full",
                                        "--screenshot=s.png"], 1,
             [r"whirlbeak: cannot write /dev/full: No space left on device"], leaves={"s.png": None}),
        Case("final screenshot to a full device", ["--video=headless", FLIGHT,
                                                   "--screenshot=/dev/full", "--trace=t.txt"], 1,
             [r"whirlbeak: cannot write /dev/full: No space left on device"],
             leaves={"t.txt": "esc"}),
        Case("wav to a full device", ["--video=headless", FLIGHT, "--wav=/dev/full",
                                      "--trace=t.txt"], 1,
             [r"whirlbeak: cannot write /dev/full: No space left on device"],
             leaves={"t.txt": "esc"}),
        # A shot of the script that fails is said once, with the end's lines.
        Case("shot to a full device", ["--video=headless", "--keys=ENTER shot:/dev/full wait:300 ESC",
                                       "--trace=t.txt"], 1,
             [r"whirlbeak: cannot write /dev/full: No space left on device$"],
             leaves={"t.txt": "esc"}),
        Case("trace fsync fails", ["--video=headless", FLIGHT, "--trace=t.txt"], 1,
             [r"whirlbeak: cannot write t\.txt: Input/output error"], fail="fsync"),
        Case("wav rename fails", ["--video=headless", FLIGHT, "--wav=w.wav"], 1,
             [r"whirlbeak: cannot write w\.wav: Input/output error"], fail="rename"),
        # --- no display to be had: why, then the guard's line; status 255 ----------------------
        Case("window without a display", ["--video=window"], 255,
             [r"whirlbeak: no display for a window: .*DISPLAY", GUARD]),
        Case("window on a dead X server", ["--video=window"], 255,
             [r"whirlbeak: no display for a window: cannot open DISPLAY=" + DEAD_X + r"\b", GUARD],
             env={"DISPLAY": DEAD_X}),
        Case("window on a dead Wayland server", ["--video=window"], 255,
             [r"whirlbeak: no display for a window: cannot open WAYLAND_DISPLAY=wb-none\b", GUARD],
             env={"WAYLAND_DISPLAY": "wb-none", "XDG_RUNTIME_DIR": "{work}/run"}),
        Case("SDL's dummy video refused", ["--video=window"], 255,
             [r'whirlbeak: no display for a window .*"dummy"', GUARD],
             env={"SDL_VIDEODRIVER": "dummy"}),
        Case("SDL's offscreen video refused", ["--video=window"], 255,
             [r'whirlbeak: no display for a window .*"offscreen"', GUARD],
             env={"SDL_VIDEODRIVER": "offscreen", "DISPLAY": DEAD_X}),
        Case("terminal without a terminal", ["--video=terminal"], 255,
             [r"whirlbeak: the terminal video mode needs a terminal", GUARD]),
        # The default start with a dead display and no terminal: the captures still complete.
        Case("auto: dead X server, no terminal", CAPS, 255,
             [r"whirlbeak: no display and no terminal", GUARD],
             leaves={"t.txt": None, "w.wav": None, "s.png": None}, env={"DISPLAY": DEAD_X}),
    ]


def files_under(d):
    out = set()
    for root, dirs, files in os.walk(d):
        for f in files + [x for x in dirs if not os.listdir(os.path.join(root, x))]:
            out.add(os.path.relpath(os.path.join(root, f), d))
    return out


def run(case, index):
    if not needs(case) <= MODES:
        return []  # this build has not the backend the case is about
    d = os.path.join(WORK, f"case{index:02d}")
    os.makedirs(os.path.join(d, "adir"))
    os.makedirs(os.path.join(d, "run"), mode=0o700)
    with open(os.path.join(d, "good.keys"), "w") as f:
        f.write("ENTER wait:300 ESC\n")
    with open(os.path.join(d, "bad.keys"), "w") as f:
        f.write("ENTER wait:300\nnonsense ESC\n")
    before = files_under(d)

    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    for k, v in case.env.items():
        if v is UNSET:
            env.pop(k, None)
        else:
            env[k] = v.replace("{work}", d)
    if case.fail:
        env["WHIRLBEAK_FAIL"] = case.fail
        env["LD_PRELOAD"] = FAILCALL
        # A sanitizer build wants its runtime first; the preloaded library changes nothing it checks.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    p = subprocess.run([BIN] + case.args, cwd=d, env=env, input=case.stdin,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    err = p.stderr.decode(errors="replace")
    out = p.stdout.decode(errors="replace")
    faults = status_and_lines(p.returncode, case.status, err, case.errs, match=re.match)
    if not re.fullmatch(case.out, out):
        faults.append(f"stdout {out!r}, want {case.out!r}")
    left = files_under(d) - before
    if left != set(case.leaves):
        faults.append(f"files left {sorted(left)}, want {sorted(case.leaves)}")
    else:
        for f, reason in case.leaves.items():
            kind = {".png": "--png", ".wav": "--wav", ".txt": "--trace"}[os.path.splitext(f)[1]]
            args = [kind, f] + (["--reason", reason] if reason else [])
            if kind == "--trace" and not reason:
                continue  # a run that could not start ends its trace with no reason
            c = subprocess.run([sys.executable, os.path.join(HERE, "check_captures.py")] + args,
                               cwd=d, stderr=subprocess.PIPE)
            if c.returncode != 0:
                faults.append(c.stderr.decode().strip())
    return faults


if __name__ == "__main__":
    sys.exit(run_table(WORK, cases(), run))
