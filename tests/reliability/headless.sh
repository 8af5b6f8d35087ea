#!/usr/bin/env bash
# Whole runs without a screen: every way a headless run ends leaves whole captures, and faults
# of the surroundings (no display, a full disk, a missing stroked font) end or go on as they must.
#   headless.sh CASE WHIRLBEAK WORKDIR      CASE: ends | no-display | disk-full | font
set -u
case_name=$1 bin=$2 work=$3
source "$(dirname "$0")/captures.sh"
fresh_workdir
command -v python3 >/dev/null || fail "python3 is not installed"

case $case_name in
ends)
  # ESC in flight, and a script that runs out: status 0 and whole captures.
  "$bin" --video=headless $(capture_args esc) --keys="ENTER wait:1500 DOWN wait:700 ESC" ||
    fail "the ESC run failed"
  captures_ok esc esc
  "$bin" --video=headless $(capture_args script) --keys="ENTER wait:1500 ENTER wait:2500" ||
    fail "the run the script ends failed"
  captures_ok script script
  # A signal ends a run that would go on for a day of game time; the virtual clock races, so
  # the signal comes as soon as the run is under way, to keep the WAV small.
  for sig in INT TERM HUP; do
    "$bin" --video=headless $(capture_args "$sig") --keys="ENTER wait:100000000" 2>"$sig.err" &
    pid=$!
    at_exit "kill -KILL $pid"
    wait_for "the SIG$sig run to get going" 20 trace_started "$sig.txt"
    kill -"$sig" "$pid"
    reap "$pid" 30
    want=$((128 + $(kill -l "$sig")))  # the shell's status for a death by it
    [[ $status == "$want" ]] || fail "SIG$sig: exit status $status, want $want; stderr: $(cat "$sig.err")"
    [[ -s $sig.err ]] && fail "SIG$sig: unexpected messages: $(cat "$sig.err")"
    captures_ok signal "$sig"
  done
  # SIGKILL cannot be caught: the captures stay in their temporary files and no file by the
  # target's name appears to pass for a whole one.
  "$bin" --video=headless $(capture_args KILL) --keys="ENTER wait:100000000" &
  pid=$!
  wait_for "the SIGKILL run to get going" 20 trace_started KILL.txt
  kill -KILL "$pid"
  reap "$pid" 30
  for f in KILL.png KILL.wav KILL.txt; do
    [[ -e $f ]] && fail "a killed run left $f"
  done
  rm -f KILL.*.??????
  ;;

no-display)
  # --video=auto with neither a display nor a terminal: why, then the guard's line; 255; and no
  # capture is left half written. With sound on auto a machine without a sound device also
  # warns about that first (a line of its own, "whirlbeak: warning: ...").
  for audio in off auto; do
    st=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin" --audio=$audio --trace=t.txt \
      --wav=w.wav --screenshot=s.png </dev/null >out.txt 2>err.txt || st=$?
    [[ $st == 255 ]] || fail "--audio=$audio: exit status $st, want 255; stderr: $(cat err.txt)"
    mapfile -t lines < <(grep -v '^whirlbeak: warning: no sound device: ' err.txt)
    [[ ${#lines[@]} == 2 ]] || fail "--audio=$audio: want 2 lines on stderr, got: $(cat err.txt)"
    # (What it says was missing depends on the backends built: no display, no terminal.)
    [[ ${lines[0]} == "whirlbeak: "*" to play in (try --video=headless for a run without a screen)" ]] ||
      fail "--audio=$audio: first line does not say why: ${lines[0]}"
    [[ ${lines[1]} == "BGI Error: Graphics not initialized (use 'initgraph')" ]] ||
      fail "--audio=$audio: second line is not the guard's: ${lines[1]}"
    [[ $audio == off && $(wc -l <err.txt) != 2 ]] && fail "--audio=off: $(cat err.txt)"
    [[ -s out.txt ]] && fail "unexpected output on stdout: $(cat out.txt)"
    python3 "$reliability_dir/check_captures.py" --png s.png --wav w.wav ||
      fail "--audio=$audio: what was captured is not whole"
  done
  ;;

disk-full)
  # The WAV outgrows its small file system during the run: the run still ends, with one clear
  # line and status 1, and leaves neither a truncated WAV nor a temporary file; the other
  # captures (on another file system) are whole.
  small_tmpfs full 256k
  st=0
  "$bin" --video=headless --wav=full/out.wav --trace=t.txt --screenshot=s.png \
    --keys="ENTER wait:1500 UP wait:8000 ESC" 2>err.txt || st=$?
  [[ $st == 1 ]] || fail "exit status $st, want 1; stderr: $(cat err.txt)"
  grep -qx "whirlbeak: cannot write full/out.wav: No space left on device" err.txt ||
    fail "no clear message about the full disk; stderr: $(cat err.txt)"
  (($(wc -l <err.txt) == 1)) || fail "want one line on stderr, got: $(cat err.txt)"
  [[ -z $(ls -A full) ]] || fail "left on the full file system: $(ls -l full)"
  python3 "$reliability_dir/check_captures.py" --png s.png --trace t.txt --reason esc ||
    fail "the captures elsewhere are not whole"
  # A shot the script asks for fails the same way; the run goes on to its end.
  dd if=/dev/zero of=full/filler bs=4k count=64 2>/dev/null  # fill it up
  st=0
  "$bin" --video=headless --trace=t2.txt --keys="ENTER wait:500 shot:full/a.png wait:500 ESC" \
    2>err2.txt || st=$?
  [[ $st == 1 ]] || fail "full disk shot: exit status $st, want 1; stderr: $(cat err2.txt)"
  grep -q "cannot write full/a.png" err2.txt || fail "no message for the shot: $(cat err2.txt)"
  [[ $(ls -A full) == filler ]] || fail "left on the full file system: $(ls -l full)"
  [[ $(last_event t2.txt) == "end esc" ]] || fail "the run did not go on to its ESC"
  ;;

font)
  # The stroked font: a broken copy in the current directory is passed over for the system's;
  # with the system's hidden too (an empty tmpfs over it in a private mount namespace) the
  # fallback font draws the title, with one warning, and the run works.
  keys="wait:100 shot:title.png ESC ENTER wait:200 ESC"
  "$bin" --video=headless --keys="$keys" 2>good.err || fail "run with the system font failed"
  mv title.png system.png
  [[ -s good.err ]] && fail "unexpected messages: $(cat good.err)"
  printf 'not a font\n12345 garbage\n' >rowmant.jhf
  "$bin" --video=headless --keys="$keys" 2>broken.err || fail "run with a broken local font failed"
  [[ -s broken.err ]] && fail "a broken local font with the system's at hand: $(cat broken.err)"
  cmp -s title.png system.png || fail "a broken local font does not fall through to the system's"
  sysdir=/usr/share/hershey-fonts
  unshare -m true 2>/dev/null || skip "cannot make a mount namespace here"
  for setup in broken missing; do
    [[ $setup == missing ]] && rm -f rowmant.jhf
    st=0
    unshare -m sh -c 'mount -t tmpfs tmpfs "$1" && shift && exec "$@"' sh "$sysdir" \
      "$bin" --video=headless --keys="$keys" --trace=t.txt 2>"$setup.err" || st=$?
    [[ $st == 0 ]] || fail "$setup font: exit status $st; stderr: $(cat "$setup.err")"
    (($(wc -l <"$setup.err") == 1)) || fail "$setup font: want one line, got: $(cat "$setup.err")"
    grep -q "^whirlbeak: warning: cannot load the stroked font rowmant.jhf .*8x8 font" \
      "$setup.err" || fail "$setup font: no clear warning: $(cat "$setup.err")"
    cmp -s title.png system.png && fail "$setup font: the title is still drawn in the stroked font"
    [[ $(last_event t.txt) == "end esc" ]] || fail "$setup font: the run did not reach its ESC"
  done
  ;;
*) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
