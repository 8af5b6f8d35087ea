#!/usr/bin/env bash
# The real program in a window under Xvfb, typed into with xdotool, photographed with import and
# compared with headless shots of the same keys.
#   e2e.sh CASE WHIRLBEAK DRIVER XCLOSE SHOTCMP WORKDIR GAMEPAD_GAME
#     CASE: keys | play | close | sound | fullscreen | frame | bare | held | depth16 | gamepad |
#           gamepad_game
# Exit 0 passed, 1 failed, 77 skipped (only when Xvfb cannot start).
set -u
case_name=$1 bin=$2 driver=$3 xclose=$4 shotcmp=$5 work=$6 gamepad_game=${7:-}

source "$(dirname "$0")/../lib/x11.sh"
fresh_workdir
need xdotool import python3

# depth16: a display of 16-bit pixels, whose window surface the picture reaches through a
# conversion.
depth=24
[[ $case_name == depth16 ]] && depth=16
start_xvfb "1600x1200x$depth"

# --- helpers -------------------------------------------------------------------------------
# Each step waits, with a timeout, for what it needs: the window, its focus, a picture, a line
# of output.
window= game_pid=
at_exit '[[ -n $game_pid ]] && kill "$game_pid"'
# Runs the program (or the driver) in the background; waits until its window is on the screen
# and has the keyboard focus.
start() {
  "$@" >out.txt 2>err.txt &
  game_pid=$!
  game_window "$game_pid" || fail "no window appeared; stderr: $(cat err.txt)"
  xdotool mousemove --window "$window" 20 20
  within 20 focused "$window" || fail "the window did not get the keyboard focus"
}
# Waits for the background program to end; its exit status must be 0.
finish() {
  local status
  within 30 not_running "$game_pid" ||
    fail "the program did not end; stderr: $(cat err.txt)"
  wait "$game_pid"
  status=$?
  game_pid=
  [[ $status -eq 0 ]] || fail "exit status $status, want 0; stderr: $(cat err.txt)"
}
keys() { xdotool key --delay 200 "$@"; }
shot() { import -window "$window" "$1" 2>/dev/null; }
# shows MODE REF SHOT: a photograph of the window, saved as SHOT, matches REF (shotcmp MODE).
shows() { shot "$3" && "$shotcmp" "$1" "$3" "$2" 2>"$3.why"; }
# await MODE REF SHOT: the window comes to show REF (the picture changes between pauses only,
# but a photograph may catch it half sent, so it is taken again until it matches).
await() {
  within 30 shows "$@" || fail "the window never showed $2: $(cat "$3.why")"
}
close_window() { "$xclose" "$window" || fail "xclose failed"; }
# sized WxH: the window's inside has that size.
sized() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [[ "${WIDTH}x$HEIGHT" == "$1" ]]
}
# frame_rect: the place and size of the window as it is on the screen: the frame window's own
# (the client's ancestor just below the root; the client itself with no window manager), not the
# client's as the window manager reports it. In fx, fy, fw, fh.
frame_rect() {
  local id=$window parent root
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  while parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/ { print $4 }') &&
    [[ -n $parent && $((parent)) != $((root)) ]]; do
    id=$parent
  done
  read -r fx fy fw fh < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $4 }
    /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
    END { print x, y, w, h }')
}
# framed_at X Y W H: frame_rect gives that.
framed_at() {
  frame_rect
  [[ "$fx $fy $fw $fh" == "$*" ]]
}
# fly_and_quit: with the keyboard focus back, ENTER at the title card starts the flight (shown as
# ref_start.png), ESC ends the run; the game read those two keys and no others (trace.txt).
fly_and_quit() {
  within 20 focused "$window" || fail "the window did not get the keyboard focus back"
  keys Return
  await flight ref_start.png flight.png
  keys Escape
  finish
  expect_eq "$(trace_keys trace.txt)" "13 27 " "keys read by the game"
}
# The key codes the program read, from its trace.
trace_keys() { awk '$2 == "key" { printf "%s ", $3 }' "$1"; }
expect_eq() { [[ "$1" == "$2" ]] || fail "$3: got '$1', want '$2'"; }

# --- the cases -----------------------------------------------------------------------------
case $case_name in
keys)
  # SDL's key and text events become console keystrokes once each, Alt+Enter and F11 none.
  start "$driver" keys 120
  within 20 grep -q '^ready$' out.txt || fail "the driver never got ready"
  keys Return Up Left shift+k semicolon F1 F10 Escape ctrl+a alt+q alt+z alt+Return F11 \
       Tab BackSpace Home Prior End Next Insert Delete KP_Up KP_Right h
  # Held down, a key repeats as the system's typematic does.
  within 30 grep -q '^ch 104$' out.txt || fail "the keys did not all arrive: $(cat out.txt)"
  xdotool keydown x; sleep 1.2; xdotool keyup x
  within 10 grep -q '^ch 120$' out.txt || fail "holding x typed nothing"
  # Keys typed while the program is held up arrive together: a key pressed again after a
  # modifier went down is a new press, not the desktop's repeat.
  kill -STOP "$game_pid"
  xdotool key --delay 0 Tab shift+Tab j shift+j
  sleep 0.3
  kill -CONT "$game_pid"
  within 10 grep -q '^ch 74$' out.txt || fail "the keys typed together did not all arrive: $(cat out.txt)"
  close_window
  finish
  got=$(grep -v '^ch 120$' out.txt | tr '\n' ' ')
  want="ready ch 13 ext 72 ext 75 ch 75 ch 59 ext 59 ext 68 ch 27 ch 1 ext 16 ext 44 ch 9 ch 8 "
  want+="ext 71 ext 73 ext 79 ext 81 ext 82 ext 83 ext 72 ext 77 ch 104 ch 9 ext 15 ch 106 ch 74 "
  want+="quit "
  expect_eq "$got" "$want" "keystrokes typed into the window"
  repeats=$(grep -c '^ch 120$' out.txt)
  (( repeats >= 3 )) || fail "holding x for 1.2 s gave $repeats keystrokes, want auto-repeat"
  ;;

play)
  # The same keys in the window and headless: the title card and the help page are still
  # pictures and must match exactly; in flight the clouds move with real time, so the ground,
  # most of the sky and the helicopter's place must match. Each key waits for the picture the
  # one before it leads to (the helicopter's place tells), so the game reads them as headless.
  "$bin" --video=headless --trace=ref_trace.txt --keys="wait:10 shot:ref_title.png wait:10 ENTER
      wait:1500 shot:ref_start.png LEFT wait:1000 shot:ref_left.png UP wait:1000 shot:ref_up.png
      text:K wait:3000 shot:ref_flight.png F1 wait:1500 shot:ref_help.png text:a wait:1000 ESC" ||
    fail "headless reference run failed"
  start "$bin" --video=window --audio=off --scale=2 --trace=trace.txt --screenshot=end.png
  await exact ref_title.png win_title.png
  keys Return
  await flight ref_start.png win_start.png
  keys Left
  await flight ref_left.png win_left.png
  keys Up
  await flight ref_up.png win_up.png
  keys shift+k
  await flight ref_flight.png win_flight.png
  keys F1
  await exact ref_help.png win_help.png
  keys a Escape
  finish
  size=$(identify -format '%wx%h' win_title.png)
  expect_eq "$size" "1280x960" "first window size at --scale=2"
  expect_eq "$(trace_keys trace.txt)" "$(trace_keys ref_trace.txt)" "keys read by the game"
  expect_eq "$(trace_keys trace.txt)" "13 0 75 0 72 75 0 59 97 27 " "keys read by the game"
  expect_eq "$(last_event trace.txt)" "end esc" "last trace line"
  [[ $(identify -format '%wx%h' end.png) == 640x200 ]] || fail "no complete --screenshot"
  ;;

close)
  # A close request ends the run wherever the program waits, with status 0 and whole captures.
  "$bin" --video=headless --keys="wait:10 shot:ref_title.png ENTER wait:1500 shot:ref_flight.png
      F1 wait:500 shot:ref_help.png ESC" || fail "headless reference run failed"
  for where in title help flight; do
    start "$bin" --video=window --audio=off --trace="trace_$where.txt" \
      --screenshot="end_$where.png" --wav="end_$where.wav"
    case $where in
      help) keys Return F1; await exact ref_help.png win_help.png ;;
      flight) keys Return; await flight ref_flight.png win_flight.png ;;
      title) await exact ref_title.png win_title.png ;;
    esac
    close_window
    finish
    expect_eq "$(last_event "trace_$where.txt")" "end window" "last trace line ($where)"
    [[ $(identify -format '%wx%h' "end_$where.png") == 640x200 ]] ||
      fail "no complete --screenshot ($where)"
    python3 -c "import wave,sys; wave.open(sys.argv[1]).getnframes()" "end_$where.wav" ||
      fail "no complete --wav ($where)"
  done
  # SDL wakes its waits with a message to the window over a second connection; when the window
  # is destroyed first (closed as the message goes), the server's BadWindow must not end the run.
  "$driver" stale 0 >stale.txt 2>&1 ||
    fail "a message to a destroyed window: status $?: $(cat stale.txt)"
  ;;

sound)
  # The speaker through SDL's dummy device, the WAV beside it: the first tone starts and lasts
  # as the trace says, to the millisecond.
  export SDL_AUDIODRIVER=dummy
  "$bin" --video=headless --keys="ENTER wait:1000 shot:ref_flight.png ESC" ||
    fail "headless reference run failed"
  start "$bin" --video=window --audio=on --volume=50 --trace=trace.txt --wav=out.wav
  keys Return
  await flight ref_flight.png win_flight.png
  sleep 1  # a few more tones after the first
  close_window
  finish
  grep -q warning err.txt && fail "unexpected warning: $(cat err.txt)"
  python3 - trace.txt out.wav <<'PY' || fail "first tone's timing"
import struct, sys, wave
events = []
for line in open(sys.argv[1]):
    f = line.split()
    if f[1] in ("sound", "nosound"):
        events.append((float(f[0]), int(f[2]) if f[1] == "sound" else 0))
starts = [i for i, e in enumerate(events) if e[1] != 0]
assert starts, "no sound in the trace"
i = starts[0]
t1, hz = events[i]
# The tone lasts until the speaker's next change of pitch.
t2 = next(t for t, h in events[i + 1:] if h != hz)
w = wave.open(sys.argv[2])
assert w.getframerate() == 48000 and w.getnchannels() == 1 and w.getsampwidth() == 2
data = struct.unpack("<%dh" % w.getnframes(), w.readframes(w.getnframes()))
s1 = next(k for k, v in enumerate(data) if v != 0)
assert data[s1] > 0, "the tone starts on its negative half"
nxt = next(h for t, h in events[i + 1:] if t == t2)
half = 24000 / hz  # samples a half cycle
# Walk the wave's edges from the start; the first one off the tone's rhythm tells the end.
k, last_edge = s1, s1
while True:
    k += 1
    assert k < len(data), "the tone never ends"
    if data[k] == 0:
        end = k  # silence
        break
    if (data[k] > 0) != (data[k - 1] > 0):
        if abs((k - last_edge) - half) > 1:
            # A retune keeps the phase: the rest of the half cycle ran at the new pitch.
            q = hz / nxt
            end = ((k - (last_edge + half) * q) / (1 - q))
            break
        last_edge = k
print("first tone %d Hz: trace %.3f..%.3f ms, wav %.3f..%.3f ms" % (hz, t1, t2, s1 / 48, end / 48))
assert abs(s1 / 48 - t1) <= 1.0, "the tone starts %.3f ms off" % (s1 / 48 - t1)
assert abs((end - s1) / 48 - (t2 - t1)) <= 1.0, "the tone's length is off"
PY
  ;;
fullscreen)
  # Under a window manager: the start full screen, F11 and Alt+Enter in the game, the window
  # minimised and restored, maximised; each time the whole picture as headless shows it, and
  # none of these keys reaches the game.
  need wmctrl
  start_wm
  "$bin" --video=headless --keys="wait:10 shot:ref_title.png wait:10 ENTER wait:1500
      shot:ref_start.png ESC" || fail "headless reference run failed"
  start "$bin" --video=window --audio=off --fullscreen --trace=trace.txt
  within 10 sized 1600x1200 || fail "--fullscreen: the window is ${WIDTH}x$HEIGHT"
  await exact ref_title.png full_start.png
  keys F11
  within 10 sized 1280x960 || fail "F11: the window is ${WIDTH}x$HEIGHT, want 1280x960"
  await exact ref_title.png windowed.png
  keys alt+Return
  within 10 sized 1600x1200 || fail "Alt+Enter: the window is ${WIDTH}x$HEIGHT"
  await exact ref_title.png full_again.png
  keys F11
  within 10 sized 1280x960 || fail "F11 again: the window is ${WIDTH}x$HEIGHT"
  # Asked to grow far past the screen, the window stays within it, and so does what it draws.
  xdotool windowsize "$window" 10000 10000 || fail "xdotool windowsize failed"
  within 10 eval '! sized 1280x960' || fail "the window did not grow"
  sized_at_most() { eval "$(xdotool getwindowgeometry --shell "$window")"; ((WIDTH <= 1600 && HEIGHT <= 1200)); }
  within 10 sized_at_most || fail "asked for 10000x10000, the window is ${WIDTH}x$HEIGHT"
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$game_pid/status")
  echo "resident after the resize: $rss KiB"
  ((rss < 100000)) || fail "the window takes $rss KiB after the resize"
  xdotool windowsize "$window" 1280 960 || fail "xdotool windowsize failed"
  within 10 sized 1280x960 || fail "the window did not shrink back: ${WIDTH}x$HEIGHT"
  xdotool windowminimize --sync "$window" || fail "xdotool windowminimize failed"
  xdotool windowactivate --sync "$window" || fail "xdotool windowactivate failed"
  await exact ref_title.png restored.png
  wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz || fail "wmctrl failed"
  within 10 eval '! sized 1280x960' || fail "the window was not maximised"
  await exact ref_title.png maximised.png
  fly_and_quit
  ;;
frame)
  # A first size too large for the screen is fitted with the window manager's frame: the
  # picture and the frame's title bar, all of it on the screen.
  start_wm
  "$bin" --video=headless --keys="wait:10 shot:ref_title.png ESC" || fail "headless reference run failed"
  start "$bin" --video=window --audio=off --scale=3
  # (Checked by the frame's own place: the client's, as xdotool reports it, would pass.)
  on_screen() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    frame_rect
    ((fw > WIDTH && fh > HEIGHT && fx >= 0 && fy >= 0 && fx + fw <= 1600 && fy + fh <= 1200))
  }
  within 10 on_screen || fail "the frame is off the screen: ${fw}x$fh at $fx,$fy"
  echo "the window: ${WIDTH}x$HEIGHT at $X,$Y inside a frame of ${fw}x$fh at $fx,$fy"
  await exact ref_title.png win_title.png
  # Asked to grow far past the screen, the window grows until its frame fills the screen, title
  # bar and borders on it, and the picture stays whole.
  xdotool windowsize "$window" 10000 10000 || fail "xdotool windowsize failed"
  grown() { on_screen && ((fw == 1600 || fh == 1200)); }
  within 10 grown || fail "asked for 10000x10000: a frame of ${fw}x$fh at $fx,$fy"
  echo "asked for 10000x10000: ${WIDTH}x$HEIGHT inside a frame of ${fw}x$fh at $fx,$fy"
  await exact ref_title.png win_grown.png
  keys Return Escape
  finish
  ;;
bare)
  # With no window manager, which would make the full screen and keep the smallest size: the
  # window does both itself. --fullscreen, F11 and Alt+Enter cover the whole display, each
  # second toggle puts the window back where it was, at its size; a window made smaller than
  # 160x120 goes back to that size and shows the whole picture.
  need xwininfo convert
  "$bin" --video=headless --keys="wait:10 shot:ref_title.png wait:10 ENTER wait:1500
      shot:ref_start.png ESC" || fail "headless reference run failed"
  # placed WHAT X Y W H [SHOT]: after WHAT, the window comes to be WxH at X,Y (and to show the
  # title card whole, photographed as SHOT).
  placed() {
    local what=$1
    shift
    within 10 framed_at "$1" "$2" "$3" "$4" ||
      fail "$what: the window is ${fw}x$fh at $fx,$fy, want $3x$4 at $1,$2"
    [[ -z ${5:-} ]] || await exact ref_title.png "$5"
  }
  start "$bin" --video=window --audio=off --fullscreen --trace=trace.txt
  placed --fullscreen 0 0 1600 1200 full_start.png
  keys F11
  placed F11 160 120 1280 960 windowed.png
  xdotool windowmove "$window" 40 30 || fail "xdotool windowmove failed"
  placed "a move" 40 30 1280 960
  keys alt+Return
  placed Alt+Enter 0 0 1600 1200 full_again.png
  keys F11
  placed "F11 again" 40 30 1280 960 windowed_again.png
  # Shrunk to a sliver, the window comes back to its smallest size: its picture, sky at the top
  # and ground at the bottom, edge to edge.
  xdotool windowsize "$window" 71 23 || fail "xdotool windowsize failed"
  placed "a shrink to 71x23" 40 30 160 120
  corners() {
    shot small.png &&
      [[ $(convert small.png -format '%[pixel:p{0,0}] %[pixel:p{159,119}] %w' info:) == \
         "srgb(0,170,170) srgb(0,170,0) 160" ]]
  }
  within 10 corners || fail "the smallest window: $(convert small.png -format \
    '%[pixel:p{0,0}] %[pixel:p{159,119}] %wx%h' info: 2>&1)"
  xdotool windowsize "$window" 1280 960 || fail "xdotool windowsize failed"
  await exact ref_title.png grown_back.png
  fly_and_quit
  # A wide display, covered: the 4:3 picture between black bars, exact.
  new_xvfb wide 1920x1080x24
  export DISPLAY=$xvfb_display
  start "$bin" --video=window --audio=off --fullscreen
  placed "--fullscreen on 1920x1080" 0 0 1920 1080 wide.png
  bars=$(convert wide.png -format '%[pixel:p{0,0}] %[pixel:p{239,1079}] %[pixel:p{1680,0}]' info:)
  expect_eq "$bars" "srgb(0,0,0) srgb(0,0,0) srgb(0,0,0)" "the bars beside the picture"
  keys F11
  placed "F11 on 1920x1080" 320 60 1280 960 wide_windowed.png
  within 20 focused "$window" || fail "the window did not get the keyboard focus back"
  keys Return Escape
  finish
  ;;
held)
  # An arrow held 2 s in flight, the display's own repeat on, and let go: the game moves all
  # the while and reads the arrow's last code within 200 ms of the release.
  now() { python3 -c 'import time; print("%.3f" % time.time())'; }
  start "$bin" --video=window --audio=off --trace=trace.txt
  sync_at=$(now)
  keys Return
  sleep 1
  held_from=$(now)
  xdotool keydown Left
  sleep 2
  xdotool keyup Left
  let_go=$(now)
  sleep 1
  keys Escape
  finish
  python3 "$(dirname "$0")/../lib/held_key.py" trace.txt 75 "$held_from" "$let_go" "$sync_at" ||
    fail "a held arrow in the window"
  ;;

depth16)
  # The same pictures on a 16-bit display, each colour as near as its pixels can hold it, and
  # the picture kept up as it changes.
  "$bin" --video=headless --keys="wait:10 shot:ref_title.png wait:10 ENTER wait:1500
      shot:ref_start.png F1 wait:1500 shot:ref_help.png ESC" || fail "headless reference run failed"
  start "$bin" --video=window --audio=off --trace=trace.txt
  await near ref_title.png win_title.png
  keys Return F1
  await near ref_help.png win_help.png
  keys a Escape
  finish
  expect_eq "$(last_event trace.txt)" "end esc" "last trace line"
  ;;

gamepad)
  # SDL's virtual controllers in the focused window, through the backend alone: what each
  # control types, a held direction's typematic timing (never early; late only by as much as a
  # busy machine makes it), repeats that wait for the game, unplugging while held, a stick without a mapping,
  # and a controller plugged in again.
  start "$driver" gamepad 0
  finish
  line() { sed -n "s/^$1: //p" out.txt | tr '\n' '|'; }
  want="ch 13 ext 59 ch 27 ch 32 ch 32 ch 32 ext 72 ext 80 ext 75 ext 77 ch 32 "
  want+="ext 75 ext 80 ext 72 ch 32 |"
  expect_eq "$(line taps)" "$want" "A, Start, Back, B, X, Y, the d-pad, a shoulder, the stick, a trigger"
  expect_eq "$(line 'other taps')" "$(printf 'ch 32 %.0s' {1..8})|" \
    "Guide, the sticks' buttons, the other shoulder, Misc, paddles, the other trigger"
  python3 - "$(line 'held ms')" <<'PY' || fail "the repeats of a held direction: $(line 'held ms')"
import sys
t = [int(x) for x in sys.argv[1].strip("| ").split()]
assert len(t) == 8, t
period = 1000 / 10.9
assert t[0] < 250, "the first keystroke came %d ms after the press" % t[0]
for k in range(1, 8):
    due = 500 + (k - 1) * period  # at the earliest, as the press was seen after it was made
    assert due - 1 <= t[k] <= due + 300, "repeat %d at %d ms, due at %.1f" % (k, t[k], due)
print("held:", t)
PY
  expect_eq "$(line 'after letting go')" "|" "keystrokes after letting go"
  # Held with nobody reading: the repeats wait for the buffer to empty, and pile up no further.
  expect_eq "$(line 'full buffer')" "ext 72 |" "a held direction's repeats with nobody reading"
  [[ $(line 'after unplugging') =~ ^(ext\ 75\ )?\|$ ]] ||
    fail "repeats after unplugging: $(line 'after unplugging')"
  expect_eq "$(line 'plugged in again')" "ch 13 |" "a controller plugged in again"
  want="gamepad connected: Test pad|gamepad disconnected: Test pad|controller connected without "
  want+="a gamepad mapping, ignored: Test stick (SDL_GAMECONTROLLERCONFIG can map it)|"
  want+="gamepad connected: Test pad|gamepad disconnected: Test pad|"
  expect_eq "$(line told)" "$want" "what the window told of the plugs"
  ;;

gamepad_game)
  # The game itself with a controller (plugged in before it starts, worked by a thread): the
  # keystrokes it read, in its trace; the plugs told once each on standard error; none of it
  # with --gamepad=off.
  [[ -x $gamepad_game ]] || fail "no window_gamepad_game given"
  "$gamepad_game" on --video=window --audio=off --trace=trace_on.txt >out_on.txt 2>err_on.txt ||
    fail "status $? with a controller: $(cat err_on.txt)"
  got=$(trace_keys trace_on.txt)
  # X at the title card; left, A, Start and B on the help page; up held a second (its
  # keystroke at once, repeats after 500 ms at 10.9 a second); Back.
  [[ $got =~ ^"32 0 75 13 0 59 32 "("0 72 "){2,15}"27 "$ ]] ||
    fail "keys read with a controller: '$got'"
  expect_eq "$(last_event trace_on.txt)" "end esc" "last trace line"
  expect_eq "$(tr '\n' '|' <err_on.txt)" \
    "whirlbeak: gamepad disconnected: Test pad|whirlbeak: gamepad connected: Test pad|" \
    "standard error with a controller unplugged and plugged in again"
  "$gamepad_game" off --video=window --audio=off --gamepad=off --trace=trace_off.txt \
    --keys="wait:1500 ENTER wait:1500 ESC" >out_off.txt 2>err_off.txt ||
    fail "status $? with --gamepad=off: $(cat err_off.txt)"
  expect_eq "$(trace_keys trace_off.txt)" "13 27 " "keys read with --gamepad=off"
  [[ -s err_off.txt ]] && fail "standard error with --gamepad=off: $(cat err_off.txt)"
  ;;
*) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
