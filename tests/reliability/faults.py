#!/usr/bin/env python3
"""Bad inputs and hostile surroundings a user meets, through the real binary (headless): key
script files that cannot be read or never end, one file named twice, captures through symbolic
links and into pipes, control characters in file names, the file size limit, signals that end
the process, --fullscreen's values. Each case is judged by the exit status, every line on
standard error, and what it leaves in its directory.

usage: faults.py WHIRLBEAK WORKDIR
Exits 0 when every case holds, 1 with one block per failing case.
"""
import atexit
import os
import re
import resource
import select
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

from table import run_table, status_and_lines

HERE = os.path.dirname(os.path.abspath(__file__))
BIN, WORK = (os.path.abspath(a) for a in sys.argv[1:3])
FLIGHT = "--keys=ENTER wait:300 ESC"
LONG = "--keys=ENTER wait:100000000"  # a run that goes on until it is stopped


@dataclass
class Case:
    name: str
    args: list
    status: int
    errs: list = field(default_factory=list)  # a pattern each line of stderr must match whole
    setup: object = None  # setup(dir) makes the case's fixtures
    check: object = None  # check(dir, stdout) returns a list of faults
    signal: int = 0  # sent once the run's trace has begun
    limit_file: int = 0  # RLIMIT_FSIZE in bytes
    limit_memory: int = 0  # RLIMIT_AS in bytes (skipped under AddressSanitizer's shadow memory)
    max_rss_mb: int = 0  # the most memory the run may take
    stdout_closed: bool = False
    # (RLIMIT_x, limits): the run again under each limit; every outcome must be one of outcomes,
    # (status, pattern of the whole of stderr), and the loader's refusal to start is allowed too
    sweep: tuple = ()
    outcomes: list = field(default_factory=list)
    root_only: bool = False  # needs another user to own a file
    after_line: object = None  # after_line(dir, process) once the first line of stderr came
    shell: str = ""  # run as this bash command instead, "$WB" standing for the program headless
    nobody: bool = False  # run as the user nobody when we are root (what root may write anyway)


def leaves(*names):
    """The case's directory holds exactly these files afterwards (no temporary file)."""
    def check(d, _):
        got = sorted(os.listdir(d))
        return [] if got == sorted(names) else [f"files {got}, want {sorted(names)}"]
    return check


def captures_ok(reason, **files):
    def check(d, _):
        args = []
        for kind, f in files.items():
            args += [f"--{kind}", f]
        if "trace" in files and reason:
            args += ["--reason", reason]
        c = subprocess.run([sys.executable, os.path.join(HERE, "check_captures.py")] + args,
                           cwd=d, stderr=subprocess.PIPE)
        return [c.stderr.decode().strip()] if c.returncode else []
    return check


def both(*checks):
    return lambda d, out: [f for c in checks for f in c(d, out)]


def write(d, name, text, mode=None):
    with open(os.path.join(d, name), "w") as f:
        f.write(text)
    if mode is not None:
        os.chmod(os.path.join(d, name), mode)


def script_and_link(d):
    write(d, "s.keys", "ENTER wait:300 ESC\n")
    os.symlink("s.keys", os.path.join(d, "link.keys"))


def link_fixtures(d):
    os.mkdir(os.path.join(d, "real"))
    write(d, "real/t.txt", "old\n", 0o600)
    os.symlink("real/t.txt", os.path.join(d, "t.txt"))
    os.symlink("real/w.wav", os.path.join(d, "w.wav"))  # dangling
    os.link(os.path.join(d, "real/t.txt"), os.path.join(d, "hard.txt"))


def links_replaced(d, _):
    """Each link named is replaced by the capture; what it led to, and a hard link, untouched."""
    faults = [f"{link} is still a symbolic link" for link in ("t.txt", "w.wav")
              if os.path.islink(os.path.join(d, link))]
    for f in ("real/t.txt", "hard.txt"):
        if open(os.path.join(d, f)).read() != "old\n":
            faults.append(f"{f} was written through")
    if stat.S_IMODE(os.stat(os.path.join(d, "real/t.txt")).st_mode) != 0o600:
        faults.append("real/t.txt changed its mode")
    if os.listdir(os.path.join(d, "real")) != ["t.txt"]:
        faults.append(f"real/ holds {sorted(os.listdir(os.path.join(d, 'real')))}")
    return faults + captures_ok("esc", trace="t.txt", wav="w.wav")(d, _)


def planted_link(d):
    """Another user's link in a sticky world-writable folder, to a private file of ours."""
    os.mkdir(os.path.join(d, "victim"), 0o700)
    write(d, "victim/important", "secret\n", 0o600)
    os.mkdir(os.path.join(d, "sticky"))
    os.chmod(os.path.join(d, "sticky"), 0o1777)
    os.symlink("../victim/important", os.path.join(d, "sticky/out.txt"))
    os.lchown(os.path.join(d, "sticky/out.txt"), NOBODY, NOBODY)


def planted_fifo(d):
    """Another user's FIFO in a sticky world-writable folder: what we write there, they read."""
    os.mkdir(os.path.join(d, "sticky"))
    os.chmod(os.path.join(d, "sticky"), 0o1777)
    os.mkfifo(os.path.join(d, "sticky/out.fifo"), 0o666)
    os.lchown(os.path.join(d, "sticky/out.fifo"), NOBODY, NOBODY)


def victim_untouched(d, _):
    faults = [] if open(os.path.join(d, "victim/important")).read() == "secret\n" else [
        "victim/important was written through the planted link"]
    if PROTECTED_SYMLINKS:
        if not os.path.islink(os.path.join(d, "sticky/out.txt")):
            faults.append("the planted link was replaced though the kernel would not follow it")
        return faults
    return faults + captures_ok("esc", trace="sticky/out.txt")(d, _)


def read_only(d):
    write(d, "t.txt", "old\n", 0o444)
    if ROOT:  # the run is nobody's (root writes anything): the folder is theirs as a user's is
        os.chown(d, NOBODY, NOBODY)


def kept_then_trace(before, after=b""):
    """Standard output (a file the shell opened) holds before, a whole trace, then after."""
    def check(d, _):
        data = open(os.path.join(d, "out.log"), "rb").read()
        if not data.startswith(before) or not data.endswith(after):
            return [f"out.log begins {data[:20]!r} and ends {data[-20:]!r}, want {before!r} "
                    f"first and {after!r} last"]
        with open(os.path.join(d, "t.txt"), "wb") as f:
            f.write(data[len(before):len(data) - len(after)])
        return captures_ok("esc", trace="t.txt")(d, _)
    return check


def wav_between(d, _):
    data = open(os.path.join(d, "out.log"), "rb").read()
    if not data.startswith(b"BEFORE\n") or not data.endswith(b"AFTER\n"):
        return [f"out.log begins {data[:10]!r} and ends {data[-10:]!r}"]
    with open(os.path.join(d, "w.wav"), "wb") as f:
        f.write(data[7:-6])
    return captures_ok("esc", wav="w.wav")(d, _)


def streamed_wav(d, out):
    # The header first, with the sizes of a length not known, then the samples as they come.
    if len(out) < 44 + 2 * 48 * 300:
        return [f"{len(out)} bytes on the pipe"]
    riff, riff_size, wave, fmt = struct.unpack("<4sI4s4s", out[:16])
    data, data_size = struct.unpack("<4sI", out[36:44])
    if (riff, wave, fmt, data) != (b"RIFF", b"WAVE", b"fmt ", b"data"):
        return ["no RIFF WAVE header first"]
    if (riff_size, data_size) != (0xFFFFFFFF, 0xFFFFFFFF):
        return [f"sizes {riff_size:#x}, {data_size:#x}, want 0xffffffff for a stream"]
    if not any(out[44:]):
        return ["only silence on the pipe"]
    return []


def fifo(d):
    os.mkfifo(os.path.join(d, "pipe"))


def term(_, p):
    p.send_signal(signal.SIGTERM)


def reader(d, _):
    """A reader of the pipe comes: what it reads is kept in read.keys."""
    out = open(os.path.join(d, "read.keys"), "wb")
    subprocess.Popen(["cat", os.path.join(d, "pipe")], stdout=out)


def png_reader(d, _):
    """A reader of the pipe comes: what it reads is kept in read.png."""
    out = open(os.path.join(d, "read.png"), "wb")
    subprocess.Popen(["cat", os.path.join(d, "pipe")], stdout=out)


def read_whole_png(d, _):
    end = time.monotonic() + 10
    while time.monotonic() < end and os.path.getsize(os.path.join(d, "read.png")) < 100:
        time.sleep(0.02)
    time.sleep(0.1)  # the reader ends as the program closes the pipe
    return captures_ok("esc", png="read.png", trace="t.txt")(d, _)


def recorded(d, _):
    path = os.path.join(d, "read.keys")
    if not os.path.exists(path):
        return ["no reader came"]
    end = time.monotonic() + 10  # the reader ends as the program closes the pipe
    while time.monotonic() < end and b"ESC" not in open(path, "rb").read():
        time.sleep(0.02)
    text = open(path, "rb").read()
    return [] if text.startswith(b"#") and b"ESC" in text else [f"the reader read {text!r}"]


WAITS = r"whirlbeak: pipe: waiting for a reader"
NOBODY = 65534
ROOT = os.geteuid() == 0
with open("/proc/sys/fs/protected_symlinks") as f:
    PROTECTED_SYMLINKS = f.read().strip() != "0"
with open(BIN, "rb") as binary:
    ASAN = b"__asan_init" in binary.read()
CTRL = "a\x1b[31m\nb"  # a live ESC sequence and a second line
CTRL_SHOWN = re.escape(r"a\x1b[31m\x0ab")


def cases():
    none = leaves()
    return [
        # --- key script files: one line naming the file and why, status 2, nothing left ------
        Case("keys file is a directory", ["--keys-file=adir", "--trace=t.txt"], 2,
             [r"whirlbeak: cannot read the key script adir: Is a directory"],
             setup=lambda d: os.mkdir(os.path.join(d, "adir")), check=leaves("adir")),
        Case("keys file unreadable device", ["--keys-file=/proc/self/mem", "--trace=t.txt"], 2,
             [r"whirlbeak: cannot read the key script /proc/self/mem: Input/output error"],
             check=none),
        Case("keys file never ends", ["--keys-file=/dev/zero", "--trace=t.txt"], 2,
             [r"whirlbeak: cannot read the key script /dev/zero: larger than 16 MiB.*"],
             check=none, max_rss_mb=100),
        # A text: token of 10 MiB costs its characters, not a keystroke record each.
        Case("keys file one long text", ["--keys-file=long.keys", "--trace=t.txt"], 0,
             setup=lambda d: write(d, "long.keys", "text:" + "a" * (10 << 20) + " wait:300 ESC"),
             check=captures_ok("esc", trace="t.txt"), max_rss_mb=120),
        # --- one file named twice: status 2, both named, nothing written -----------------------
        Case("trace and wav one file", ["--trace=x", "--wav=./x", FLIGHT], 2,
             [r"whirlbeak: --trace and --wav name the same file \./x; accepted: .*"], check=none),
        Case("keys file as trace", ["--keys-file=s.keys", "--trace=link.keys"], 2,
             [r"whirlbeak: --keys-file and --trace name the same file link\.keys; .*"],
             setup=script_and_link, check=leaves("s.keys", "link.keys")),
        Case("shot as screenshot", ["--keys=ENTER shot:s.png ESC", "--screenshot=s.png"], 2,
             [r"whirlbeak: --screenshot and the key script's shot:s\.png name the same file .*"],
             check=none),
        Case("devices may be named twice", ["--trace=/dev/null", "--wav=/dev/null", FLIGHT], 0,
             check=none),
        Case("two outputs into one pipe", ["--trace=/dev/stdout", "--wav=/dev/stdout", FLIGHT],
             2, [r"whirlbeak: --trace and --wav name the same file /dev/stdout; accepted: .*"],
             check=none),
        # --- standard output redirected by the shell: written where it stands, never replaced --
        Case("trace appended to a log (>>)", [], 0,
             shell='printf "line1\\nline2\\n" >out.log; $WB --trace=/dev/stdout "$FLIGHT" >>out.log',
             check=kept_then_trace(b"line1\nline2\n")),
        Case("trace between a script's lines", [], 0,
             shell='(echo BEFORE; $WB --trace=/dev/stdout "$FLIGHT"; echo AFTER) >out.log',
             check=kept_then_trace(b"BEFORE\n", b"AFTER\n")),
        Case("trace to /dev/fd/3 (3>>)", [], 0,
             shell='echo old >out.log; $WB --trace=/dev/fd/3 "$FLIGHT" 3>>out.log',
             check=kept_then_trace(b"old\n")),
        # However the name is spelt (a failure here writes into nothing of the system's).
        Case("trace to standard output spelt another way", [], 0,
             shell='echo old >out.log; $WB --trace=/dev/fd/../fd/1 "$FLIGHT" >>out.log',
             check=kept_then_trace(b"old\n")),
        # A WAV at an offset of the file gets its sizes written at its own header.
        Case("wav between a script's lines", [], 0,
             shell='(echo BEFORE; $WB --wav=/proc/self/fd/1 "$FLIGHT"; echo AFTER) >out.log',
             check=wav_between),
        # Closed standard descriptors are opened on /dev/null: no capture takes their number,
        # no message lands in the trace; but an output or a key script named by one is refused,
        # as the shell refuses to write to it, never sent to /dev/null.
        Case("standard output closed", ["--trace=t.txt", "--wav=w.wav", FLIGHT], 0,
             check=both(leaves("t.txt", "w.wav"), captures_ok("esc", trace="t.txt", wav="w.wav")),
             stdout_closed=True),
        Case("an output named by a closed standard output",
             ["--trace=/dev/stdout", "--wav=w.wav", FLIGHT], 2,
             [r"whirlbeak: cannot create /dev/stdout: Bad file descriptor"], check=leaves(),
             stdout_closed=True),
        Case("a key script from a closed standard input", [], 2,
             [r"whirlbeak: cannot read the key script -: Bad file descriptor"],
             shell='$WB --keys-file=- --trace=t.txt <&-', check=leaves()),
        Case("standard error closed", [], 0,
             shell='$WB --trace=t.txt --record=pipe "$FLIGHT" 2>&- & sleep 0.5; cat pipe >/dev/null; wait',
             setup=fifo, check=captures_ok("esc", trace="t.txt")),
        # --- symbolic links: the one named is replaced, never followed by us -------------------
        Case("captures named by links", ["--trace=t.txt", "--wav=w.wav", FLIGHT], 0,
             setup=link_fixtures, check=links_replaced),
        Case("another's link planted in a sticky folder", ["--trace=sticky/out.txt", FLIGHT],
             2 if PROTECTED_SYMLINKS else 0,
             [r"whirlbeak: cannot create sticky/out\.txt: Permission denied"]
             if PROTECTED_SYMLINKS else [], setup=planted_link, check=victim_untouched,
             root_only=True),
        Case("another's FIFO in a sticky folder", ["--trace=sticky/out.fifo", FLIGHT], 2,
             [r"whirlbeak: cannot create sticky/out\.fifo: Permission denied"],
             setup=planted_fifo, check=leaves("sticky"), root_only=True),
        Case("read-only target", ["--trace=t.txt", FLIGHT], 2,
             [r"whirlbeak: cannot create t\.txt: Permission denied"], setup=read_only,
             check=leaves("t.txt"), nobody=True),
        Case("wav to a pipe", ["--wav=/dev/stdout", FLIGHT], 0, check=streamed_wav),
        # A pipe that no one reads yet: said once, then waited for; a signal in that wait ends
        # the run before it began, the captures already created leaving nothing behind.
        Case("signal while a pipe waits for a reader",
             ["--trace=t.txt", "--gif=g.gif", "--record=pipe", FLIGHT], 128 + signal.SIGTERM,
             [WAITS], setup=fifo, after_line=term, check=leaves("pipe")),
        Case("pipe whose reader comes later", ["--trace=t.txt", "--record=pipe", FLIGHT], 0,
             [WAITS], setup=fifo, after_line=reader,
             check=both(leaves("pipe", "read.keys", "t.txt"), recorded)),
        # A reader that goes away: that capture says so, the others are completed, status 1.
        Case("wav reader goes away", [], 1,
             [r"whirlbeak: cannot write /dev/stdout: Broken pipe"],
             shell='$WB --wav=/dev/stdout --trace=t.txt --screenshot=s.png '
                   '--keys="ENTER wait:3000 ESC" | head -c 100 >/dev/null; exit ${PIPESTATUS[0]}',
             check=both(leaves("t.txt", "s.png"), captures_ok("esc", trace="t.txt", png="s.png"))),
        # The same with the messages in that pipe: the line is lost, not the run.
        Case("wav and messages reader goes away", [], 1, [],
             shell='$WB --wav=/dev/stdout --trace=t.txt --screenshot=s.png '
                   '--keys="ENTER wait:3000 ESC" 2>&1 | head -c 100 >/dev/null; '
                   'exit ${PIPESTATUS[0]}',
             check=both(leaves("t.txt", "s.png"), captures_ok("esc", trace="t.txt", png="s.png"))),
        # A screenshot into a FIFO: its first reader gets the picture, the wait said once.
        Case("screenshot into a pipe", ["--screenshot=pipe", "--trace=t.txt", FLIGHT], 0, [WAITS],
             setup=fifo, after_line=png_reader, check=read_whole_png),
        Case("signal while a screenshot waits for a reader",
             ["--screenshot=pipe", "--trace=t.txt", FLIGHT], 128 + signal.SIGTERM,
             [WAITS, r"whirlbeak: cannot write pipe: the wait for a reader was stopped"],
             setup=fifo, after_line=term,
             check=both(leaves("pipe", "t.txt"), captures_ok("esc", trace="t.txt"))),
        # --- control characters in names reach no terminal ---------------------------------------
        Case("control characters in a capture's name", [f"--trace=nodir/{CTRL}", FLIGHT], 2,
             [r"whirlbeak: cannot create nodir/" + CTRL_SHOWN + ": No such file or directory"],
             check=none),
        Case("control characters in a key file's name", [f"--keys-file={CTRL}"], 2,
             [r"whirlbeak: cannot read the key script " + CTRL_SHOWN + ": No such file.*"],
             check=none),
        # --- the file size limit and the signals that end the process --------------------------
        Case("file size limit", ["--wav=w.wav", "--trace=t.txt", "--keys=ENTER wait:3000 ESC"], 1,
             [r"whirlbeak: cannot write w\.wav: File too large"],
             limit_file=64 << 10, check=both(leaves("t.txt"), captures_ok("esc", trace="t.txt"))),
        Case("SIGUSR1", ["--wav=w.wav", "--trace=t.txt", LONG], -signal.SIGUSR1,
             signal=signal.SIGUSR1, check=none),
        Case("SIGQUIT", ["--wav=w.wav", "--trace=t.txt", LONG], -signal.SIGQUIT,
             signal=signal.SIGQUIT, check=none),
        Case("SIGPIPE", ["--wav=w.wav", "--trace=t.txt", LONG], -signal.SIGPIPE,
             signal=signal.SIGPIPE, check=none),
        # A key file of the largest size takes memory in proportion to it: 5.6 million
        # keystrokes, eight bytes each beside the file's text.
        Case("keys file of 16 MiB of keys", ["--keys-file=up.keys", "--trace=t.txt"], 0,
             setup=lambda d: write(d, "up.keys", "UP\n" * ((16 << 20) // 3)),
             check=captures_ok("script", trace="t.txt"), max_rss_mb=100),
        # Memory that runs out (4 million keystrokes and their 16 MB of text do not fit in 48 MiB
        # of address space, where a short run does): one line, status 1.
        Case("out of memory", ["--keys-file=esc.keys", "--trace=t.txt"], 1,
             [r"whirlbeak: out of memory"],
             setup=lambda d: write(d, "esc.keys", "ESC\n" * 4000000), limit_memory=48 << 20, check=leaves("esc.keys")),
        # However little memory, or however few descriptors, at any point of the start: one line
        # saying what ran out, never an abort.
        Case("memory that runs out as the run begins", [FLIGHT], 0,
             sweep=(resource.RLIMIT_AS, range(20 << 20, 40 << 20, 1 << 19)),
             outcomes=[(0, ""), (1, r"whirlbeak: out of memory\n")]),
        Case("too few descriptors for the font", ["--trace=t.txt", FLIGHT], 0,
             sweep=(resource.RLIMIT_NOFILE, range(4, 9)),
             outcomes=[(0, ""), (2, r"whirlbeak: cannot create t\.txt: Too many open files\n"),
                       (0, r"whirlbeak: warning: cannot load the stroked font rowmant\.jhf "
                           r"\(looked in .*: Too many open files\); using the 8x8 font\n")]),
        # --- --fullscreen takes the usual words for yes and no, or none ------------------------
        Case("fullscreen=yes", ["--fullscreen=yes", FLIGHT], 0, check=none),
        Case("fullscreen=off", ["--fullscreen=Off", FLIGHT], 0, check=none),
        Case("fullscreen=foo", ["--fullscreen=foo", FLIGHT], 2,
             [r"whirlbeak: --fullscreen: foo is not a yes or a no; accepted: none, or one of "
              r"yes, no, on, off, true, false, 1, 0"], check=none),
    ]


def sweep(case, d):
    """The faults of runs under each limit of case.sweep (the loader may refuse to start)."""
    kind, limits = case.sweep
    faults = []
    for limit in limits:
        p = subprocess.run([BIN, "--video=headless"] + case.args, cwd=d, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60,
                           preexec_fn=lambda: resource.setrlimit(kind, (limit, limit)))
        err = p.stderr.decode(errors="replace")
        if p.returncode == 127 and "error while loading shared libraries" in err:
            continue
        if not any(p.returncode == st and re.fullmatch(pat, err) for st, pat in case.outcomes):
            faults.append(f"under {limit}: exit status {p.returncode}, stderr {err!r}")
    return faults


def run(case, index):
    # The sanitizers' runtime needs memory and descriptors of its own: their limits are
    # tried on the plain build.
    limited = case.sweep[:1] in ((resource.RLIMIT_AS,), (resource.RLIMIT_NOFILE,))
    if ((case.limit_memory or limited) and ASAN) or (
            case.root_only and not ROOT):
        return []
    binary = BIN
    if case.nobody and ROOT:
        # nobody must reach the program and the case's folder, and the build folder's own
        # folders may be closed to others (a clone in a private folder): both are put where
        # anyone may look.
        base = tempfile.mkdtemp(prefix="wb-faults-", dir="/tmp")
        atexit.register(shutil.rmtree, base, True)
        os.chmod(base, 0o755)
        binary = os.path.join(base, "whirlbeak")
        shutil.copy2(BIN, binary)
        d = os.path.join(base, f"case{index:02d}")
    else:
        d = os.path.join(WORK, f"case{index:02d}")
    os.makedirs(d)
    if case.sweep:
        return sweep(case, d)
    if case.setup:
        case.setup(d)

    def limits():
        # Every signal as it comes by default (the shell running ctest may ignore some).
        for s in (signal.SIGQUIT, signal.SIGPIPE, signal.SIGUSR1, signal.SIGINT):
            signal.signal(s, signal.SIG_DFL)
        if case.limit_file:
            resource.setrlimit(resource.RLIMIT_FSIZE, (case.limit_file, case.limit_file))
        if case.limit_memory:
            resource.setrlimit(resource.RLIMIT_AS, (case.limit_memory, case.limit_memory))

    args = [binary, "--video=headless"] + case.args
    env = dict(os.environ)
    if case.shell:
        args = ["bash", "-c", case.shell]
        env.update(WB=f"{BIN} --video=headless", FLIGHT=FLIGHT)
    stdout = subprocess.PIPE
    if case.stdout_closed:
        stdout = subprocess.DEVNULL
        close = limits
        limits = lambda: (close(), os.close(1))  # noqa: E731
    if case.nobody and ROOT:
        drop = limits
        limits = lambda: (drop(), os.setgroups([]), os.setgid(NOBODY), os.setuid(NOBODY))  # noqa: E731
    p = subprocess.Popen(args, cwd=d, stdin=subprocess.DEVNULL, stdout=stdout,
                         stderr=subprocess.PIPE, preexec_fn=limits, env=env)
    if case.signal:
        # Once the run is under way: its trace's temporary file has its first block.
        end = time.monotonic() + 20
        while time.monotonic() < end and not any(
                f.startswith("t.txt.") and os.path.getsize(os.path.join(d, f)) > 0
                for f in os.listdir(d)):
            time.sleep(0.02)
        p.send_signal(case.signal)
    first = b""
    if case.after_line:
        if select.select([p.stderr], [], [], 20)[0]:
            first = p.stderr.readline()
            case.after_line(d, p)
        else:
            p.kill()  # waits without a word
    try:
        out, err_bytes = p.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        out, err_bytes = p.communicate()
        err_bytes += b"(killed: the run did not end within 60 s)\n"
    out = out or b""
    err_bytes = first + err_bytes
    rss_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
    err = err_bytes.decode(errors="replace")
    faults = status_and_lines(p.returncode, case.status, err, case.errs)
    if case.max_rss_mb and rss_mb > case.max_rss_mb:
        faults.append(f"{rss_mb} MB of memory, want at most {case.max_rss_mb}")
    if case.check:
        faults += case.check(d, out)
    return faults


if __name__ == "__main__":
    sys.exit(run_table(WORK, cases(), run))
