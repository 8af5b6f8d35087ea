#!/usr/bin/env python3
"""The terminal backend on a pseudo-terminal whose other end the test holds, for what tmux
cannot do: a terminal that stops reading for a while (the program's writes find it full and
must wait, losing nothing), a terminal that goes away with no SIGHUP (the program is not in its
session, so only its input tells: end of input, POLLHUP), output to a terminal that is gone
while the keyboard's is still there, a terminal that cannot place text, and a signal that ends
the process while the terminal takes nothing more (giving it back cannot wait for room for ever).

A key script read from a terminal (--keys-file=-) says once where it is read and how it ends.

usage: pty.py CASE WHIRLBEAK WORKDIR
  CASE: stall | stall-quit | hangup | deaf | dumb | keys-typed
Exits 0 passed, 1 failed.
"""
import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time

CASE, BIN, WORK = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
HERE = os.path.dirname(os.path.abspath(__file__))
CAPS = ["--trace=t.txt", "--wav=w.wav", "--screenshot=s.png"]
LEAVE = b"\x1b[?1049l"  # the last thing the program writes: back from the alternate screen


def fail(msg):
    print("FAIL: " + msg, file=sys.stderr)
    sys.exit(1)


def openpty(cols=200, rows=60):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    return master, slave


def spawn(name, args, nonblocking=False, term="xterm-256color", output=None, cols=200, rows=60):
    """The program with both standard input and output on a new pseudo-terminal, or its
    output on `output` (the slave side of another one) when given."""
    master, slave = openpty(cols, rows)
    if nonblocking:
        # The terminal's file is shared with whatever else uses it; a program there may have
        # made it non-blocking, and the writes then fail with EAGAIN while the terminal is full.
        fcntl.fcntl(slave, fcntl.F_SETFL, fcntl.fcntl(slave, fcntl.F_GETFL) | os.O_NONBLOCK)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "COLORTERM")}
    env.update(TERM=term, LANG="C.UTF-8")
    err = open(os.path.join(WORK, name + ".err"), "wb")
    # A session of its own: the pseudo-terminal is not its controlling terminal, so closing it
    # sends no SIGHUP.
    p = subprocess.Popen([BIN, "--video=terminal", "--audio=off"] + args, cwd=WORK, env=env,
                         stdin=slave, stdout=output if output is not None else slave, stderr=err,
                         start_new_session=True)
    os.close(slave)
    return p, master


def read_some(fd, out, timeout):
    """Reads what is there within timeout seconds; False at end of output."""
    r, _, _ = select.select([fd], [], [], timeout)
    if not r:
        return True
    try:
        data = os.read(fd, 65536)
    except OSError:  # EIO: the program's side is closed
        return False
    out += data
    return bool(data)


def read_until_quiet(fd, out, quiet=0.7, limit=30):
    """Reads until nothing came for `quiet` seconds."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        n = len(out)
        if not read_some(fd, out, quiet):
            return
        if len(out) == n:
            return
    fail("the program never stopped writing")


def read_to_end(fd, out, limit=30):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if not read_some(fd, out, 0.2):
            return
    fail("the program's output never ended")


def finished(p, name, limit=30):
    try:
        return p.wait(limit)
    except subprocess.TimeoutExpired:
        p.kill()
        err = open(os.path.join(WORK, name + ".err")).read()
        fail(f"{name}: the program did not end; stderr: {err}")


def title_stream(name, stall):
    """Everything the program writes for the title card, until SIGTERM ends it."""
    # A large terminal: its whole picture is several times what a pseudo-terminal holds.
    p, master = spawn(name, [], nonblocking=stall, cols=400, rows=120)
    out = bytearray()
    if stall:
        # Nothing read: the picture (more than the terminal holds) fills it up well within this
        # time, and the program waits for room.
        time.sleep(1.5)
        if p.poll() is not None:
            fail(f"{name}: the program ended while the terminal was full")
    read_until_quiet(master, out)
    p.send_signal(signal.SIGTERM)
    read_to_end(master, out)
    os.close(master)
    finished(p, name)
    return bytes(out)


def capacity():
    """How many bytes a pseudo-terminal takes before its writer has to wait."""
    master, slave = os.openpty()
    fcntl.fcntl(slave, fcntl.F_SETFL, fcntl.fcntl(slave, fcntl.F_GETFL) | os.O_NONBLOCK)
    n = 0
    try:
        while n < 1 << 24:
            n += os.write(slave, b"x" * 1024)
    except BlockingIOError:
        pass
    os.close(slave)
    os.close(master)
    return n


def stall():
    free = title_stream("free", stall=False)
    if not free.endswith(LEAVE) or len(free) <= capacity():
        fail(f"the reference run wrote {len(free)} bytes, ending {free[-16:]!r}, "
             f"which a terminal of {capacity()} bytes takes without waiting")
    stalled = title_stream("stalled", stall=True)
    if stalled != free:
        at = next((i for i, (a, b) in enumerate(zip(stalled, free)) if a != b),
                  min(len(stalled), len(free)))
        fail(f"a terminal that stopped reading got {len(stalled)} bytes, want the {len(free)} "
             f"of one that kept reading; they differ from byte {at}")


def stall_quit():
    # The terminal full to the last byte and never read again: SIGQUIT still ends the process of
    # it, soon, and the temporary files go, although the terminal's modes cannot be given back.
    master, slave = openpty()
    flags = fcntl.fcntl(slave, fcntl.F_GETFL)
    fcntl.fcntl(slave, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    for chunk in (4096, 1):
        try:
            while True:
                os.write(slave, b"x" * chunk)
        except BlockingIOError:
            pass
    fcntl.fcntl(slave, fcntl.F_SETFL, flags)
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    p = subprocess.Popen([BIN, "--video=terminal", "--audio=off"] + CAPS, cwd=WORK, env=env,
                         stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    os.close(slave)
    # Started: its temporary files are there (it then waits to write its first bytes).
    end = time.monotonic() + 10
    while time.monotonic() < end and not any(f.startswith("t.txt.") for f in os.listdir(WORK)):
        time.sleep(0.02)
    time.sleep(0.3)
    if p.poll() is not None:
        fail("the program ended while the terminal was full")
    p.send_signal(signal.SIGQUIT)
    try:
        status = p.wait(20)
    except subprocess.TimeoutExpired:
        p.kill()
        fail("SIGQUIT did not end the program while its terminal was full")
    finally:
        os.close(master)
    if status != -signal.SIGQUIT:
        fail(f"exit status {status}, want death by SIGQUIT")
    if os.listdir(WORK):
        fail(f"left behind: {os.listdir(WORK)}")


def hangup():
    p, master = spawn("hangup", CAPS + ["--keys=wait:100 ENTER"])
    out = bytearray()
    # In flight for a while (the picture keeps changing), then the terminal goes.
    end = time.monotonic() + 1.5
    while time.monotonic() < end:
        if not read_some(master, out, 0.1):
            fail("the program's output ended before the hang-up")
    if len(out) == 0:
        fail("the program drew nothing")
    os.close(master)
    status = finished(p, "hangup")
    err = open(os.path.join(WORK, "hangup.err")).read()
    if status != 128 + signal.SIGHUP or err:
        fail(f"after the hang-up: exit status {status}, want 129; stderr: {err!r}")
    captures_whole("signal")


def captures_whole(reason):
    c = subprocess.run([sys.executable, os.path.join(HERE, "check_captures.py"), "--png", "s.png",
                        "--wav", "w.wav", "--trace", "t.txt", "--reason", reason], cwd=WORK)
    if c.returncode != 0:
        fail("the captures are not whole")


def deaf():
    # The screen's terminal goes away, the keyboard's stays: the writes fail, the game goes on
    # and ends by its ESC.
    screen_master, screen = openpty()
    p, keyboard = spawn("deaf", CAPS + ["--keys=wait:100 ENTER"], output=screen)
    os.close(screen)
    out = bytearray()
    end = time.monotonic() + 1.0
    while time.monotonic() < end:
        read_some(screen_master, out, 0.1)
    if not out:
        fail("the program drew nothing")
    os.close(screen_master)
    time.sleep(0.5)
    os.write(keyboard, b"\x1b")
    status = finished(p, "deaf")
    os.close(keyboard)
    err = open(os.path.join(WORK, "deaf.err")).read()
    if status != 0 or err:
        fail(f"exit status {status}, want 0; stderr: {err!r}")
    captures_whole("esc")


def dumb():
    p, master = spawn("dumb", CAPS, term="dumb")
    out = bytearray()
    read_to_end(master, out)
    status = finished(p, "dumb")
    err = open(os.path.join(WORK, "dumb.err")).read().splitlines()
    want = ["whirlbeak: the terminal (TERM=dumb) cannot place text, so it cannot show the picture",
            "BGI Error: Graphics not initialized (use 'initgraph')"]
    if status != 255 or err != want:
        fail(f"TERM=dumb: exit status {status}, want 255; stderr {err!r}, want {want!r}")
    if out:
        fail(f"TERM=dumb: the program wrote to the terminal: {bytes(out)[:80]!r}")


def keys_typed():
    # A person who runs --keys-file=- at a terminal is told once that the script is read there
    # until Ctrl+D; the script they type then plays.
    master, slave = openpty()
    err_path = os.path.join(WORK, "typed.err")
    with open(err_path, "wb") as err:
        p = subprocess.Popen([BIN, "--video=headless", "--keys-file=-", "--trace=t.txt"],
                             cwd=WORK, stdin=slave, stdout=subprocess.DEVNULL, stderr=err,
                             start_new_session=True)
    os.close(slave)
    want = ["whirlbeak: reading the key script from the terminal until Ctrl+D"]
    end = time.monotonic() + 10
    while time.monotonic() < end and not open(err_path).read():
        time.sleep(0.02)
    os.write(master, b"ENTER wait:300\nESC\n\x04")
    status = finished(p, "typed")
    os.close(master)
    err = open(err_path).read().splitlines()
    if status != 0 or err != want:
        fail(f"exit status {status}, want 0; stderr {err!r}, want {want!r}")
    with open(os.path.join(WORK, "t.txt")) as f:
        if f.read().splitlines()[-1].split(" ", 1)[1] != "end esc":
            fail("the typed script did not play to its ESC")


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    {"stall": stall, "stall-quit": stall_quit, "hangup": hangup, "deaf": deaf, "dumb": dumb,
     "keys-typed": keys_typed}[CASE]()
    print("PASS: " + CASE)


if __name__ == "__main__":
    main()
