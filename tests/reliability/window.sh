#!/usr/bin/env bash
# Whole runs in a window under Xvfb: signals and close requests in the middle of the game's
# pauses leave whole captures; a missing or vanishing sound device and a tiny window are lived
# with.
#   window.sh CASE WHIRLBEAK XCLOSE WORKDIR
#   CASE: signals | close | audio | tiny | auto | display-lost | scale
set -u
case_name=$1 bin=$2 xclose=$3 work=$4
source "$(dirname "$0")/captures.sh"
source "$(dirname "$0")/../lib/x11.sh"
fresh_workdir
need xdotool import python3
start_xvfb
unset SDL_AUDIODRIVER

pid= window= launched_ns=
video=--video=window
# launch NAME ARGS...: the program ($video) in the background (stderr to NAME.err); waits for
# its window.
launch() {
  local name=$1
  shift
  launched_ns=$(date +%s%N)
  "$bin" $video "$@" >"$name.out" 2>"$name.err" &
  pid=$!
  at_exit "kill -KILL $pid"
  game_window "$pid" || fail "$name: no window appeared; stderr: $(cat "$name.err")"
}
# finish NAME WANT: waits for the run to end with status WANT.
finish() {
  reap "$pid" 30
  [[ $status == "$2" ]] || fail "$1: exit status $status, want $2; stderr: $(cat "$1.err")"
}
# sleep_until MS: sleeps until MS milliseconds after the launch.
sleep_until() {
  local left=$(($1 - ($(date +%s%N) - launched_ns) / 1000000))
  ((left > 0)) && sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
}
close_window() { "$xclose" "$window" || fail "xclose failed"; }

case $case_name in
signals)
  # SIGINT, SIGTERM and SIGHUP in flight: status 128 + the signal's number, whole captures
  # ending with `end signal`.
  for sig in INT TERM HUP; do
    launch "$sig" --audio=off $(capture_args "$sig") --keys="wait:200 ENTER"
    sleep_until 1500
    kill -"$sig" "$pid"
    finish "$sig" $((128 + $(kill -l "$sig")))
    captures_ok signal "$sig"
  done
  ;;

close)
  # The close request in the middle of a pause: the bomb's burst (its 42 pauses of 10 ms), and
  # the engine's winding down on the floor (its long pause after the second half-beat, 75 ms at
  # the first floor frame, 76, 77... up to 400 ms; every one is the same delay through the same
  # wait, so an early one stands for the longest).
  # WHICH PATTERN: the trace's events just before `end window` when the close came in the pause.
  burst_keys="wait:200 ENTER wait:300 ENTER"
  floor_keys="wait:200 ENTER wait:300 $(printf 'DOWN %.0s' $(seq 11))"
  # pause_starts TRACE WHICH: the times and lengths of that kind of pause in a trace.
  pause_starts() {
    awk -v which="$2" '
      $2 == "delay" && which == "burst" && $3 == 10 && prev != "delay 10" { print $1, 420 }
      $2 == "delay" && which == "floor" && $3 >= 75 && prev == "nosound" { print $1, $3 }
      { prev = substr($0, index($0, " ") + 1) }' "$1"
  }
  # in_pause TRACE WHICH: the run ended in such a pause.
  in_pause() {
    awk -v which="$2" '
      { p2 = p1; p1 = l; l = substr($0, index($0, " ") + 1) }
      END {
        if (l != "end window") exit 1
        split(p1, d, " ")
        if (which == "burst") exit !(p1 == "delay 10")
        exit !(d[1] == "delay" && d[2] >= 75 && p2 == "nosound")
      }' "$1"
  }
  for which in burst floor; do
    keys_var=${which}_keys
    # Where the pauses fall with these keys, from a headless run of them: a first guess.
    "$bin" --video=headless --trace="ref_$which.txt" --keys="${!keys_var} wait:6000 ESC" ||
      fail "headless reference run failed"
    nth=1
    [[ $which == floor ]] && nth=4
    read -r at len < <(pause_starts "ref_$which.txt" "$which" | sed -n "${nth}p")
    [[ -n ${at:-} ]] || fail "no $which pause in the reference trace"
    aim=$(awk -v a="$at" -v l="$len" 'BEGIN { printf "%d", a + l / 2 }')
    done_ok=
    # Real time wanders on a loaded machine: each try aims better from the last one's trace.
    for try in 1 2 3 4 5 6; do
      name="$which$try"
      launch "$name" --audio=off $(capture_args "$name") --keys="${!keys_var}"
      sleep_until "$aim"
      closed_ms=$((($(date +%s%N) - launched_ns) / 1000000))
      close_window
      finish "$name" 0
      captures_ok window "$name"
      if in_pause "$name.txt" "$which"; then
        done_ok=1
        echo "$which: closed in the pause on try $try"
        break
      fi
      read -r at len < <(pause_starts "$name.txt" "$which" | sed -n "${nth}p")
      [[ -n ${at:-} ]] || read -r at len < <(pause_starts "ref_$which.txt" "$which" | sed -n "${nth}p")
      end_ms=$(tail -n 1 "$name.txt" | cut -d' ' -f1)
      # The program's clock lags the launch by its start-up, and the close takes its time.
      aim=$(awk -v a="$at" -v l="$len" -v c="$closed_ms" -v e="$end_ms" 'BEGIN { printf "%d", a + l / 2 + c - e }')
      echo "$which try $try missed (closed at $end_ms ms); aiming at $aim ms"
    done
    [[ -n $done_ok ]] || fail "the close never came in a $which pause; last trace: $(tail -n 4 "$name.txt")"
  done
  ;;

audio)
  # No sound device: --audio=auto plays silently after one warning, --audio=on refuses.
  export SDL_AUDIODRIVER=nosuchdriver
  launch auto --audio=auto --trace=auto.txt --keys="wait:200 ENTER wait:800 ESC"
  finish auto 0
  [[ $(last_event auto.txt) == "end esc" ]] || fail "--audio=auto: the run did not reach its ESC"
  [[ $(wc -l <auto.err) == 1 ]] && grep -q '^whirlbeak: warning: no sound device' auto.err ||
    fail "--audio=auto: want one warning line, got: $(cat auto.err)"
  st=0
  "$bin" --video=window --audio=on --trace=on.txt --wav=on.wav --keys="ENTER" 2>refused.err ||
    st=$?
  # (Not a bad option, status 2: what the run needs is missing.)
  ((st == 1)) || fail "--audio=on without a device: status $st, want 1"
  grep -q -- '--audio=on: no sound device' refused.err ||
    fail "--audio=on: no clear message: $(cat refused.err)"
  [[ -z $(compgen -G 'on.*') ]] || fail "--audio=on left files behind: $(ls on.*)"
  # A device that vanishes during the run: SDL's file-writing driver stops its device when a
  # write fails, as when a sound card is pulled; its file here fills a small tmpfs in about 1.4 s.
  # Opened again a moment later, the driver starts its file anew, and loses it again: each loss
  # and each return is one line, in turn.
  small_tmpfs dev 128k
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/dev/sound.raw
  launch lost --audio=on $(capture_args lost) --keys="wait:200 ENTER wait:4000 ESC"
  finish lost 0
  lost_line='whirlbeak: warning: the sound device was lost; going on silently'
  back_line='whirlbeak: sound is back: a sound device answers again'
  awk -v lost="$lost_line" -v back="$back_line" '
    $0 != (NR % 2 ? lost : back) { bad = 1 } END { exit bad || NR == 0 }' lost.err ||
    fail "device lost: want a warning line, and a line for each return, got: $(cat lost.err)"
  if [[ $(tail -n 1 lost.err) == "$lost_line" ]]; then
    [[ $(stat -c %s dev/sound.raw) -ge 100000 ]] || fail "the device's file did not fill up"
  fi
  captures_ok esc lost
  ;;

tiny)
  # The window squeezed to 1x1 and 10x10 in flight: the program goes on, puts its window back
  # to the smallest size (no window manager here keeps to it), draws again when the window is
  # large again, and ends normally.
  launch tiny --audio=off $(capture_args tiny) --keys="wait:200 ENTER"
  sleep_until 1000
  for size in "1 1" "10 10" "1 1"; do
    xdotool windowsize "$window" $size || fail "xdotool windowsize $size failed"
    sleep 0.7
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [[ "$WIDTH $HEIGHT" == "160 120" ]] ||
      fail "asked for ${size/ /x}, the window is ${WIDTH}x${HEIGHT}, want 160x120"
    running "$pid" || fail "the program ended in a ${size/ /x} window: $(cat tiny.err)"
  done
  xdotool windowsize "$window" 640 480
  sleep 1
  import -window "$window" -depth 8 back.ppm || fail "import of the window failed"
  python3 - back.ppm <<'PY' || fail "no sky in the window after it grew back"
import sys
magic, w, h, mx, px = open(sys.argv[1], "rb").read().split(maxsplit=4)
assert magic == b"P6" and mx == b"255"
cyan = sum(1 for i in range(0, len(px) - 2, 3) if px[i:i + 3] == b"\x00\xaa\xaa")
assert cyan * 10 > int(w) * int(h), "%d cyan pixels of %s x %s" % (cyan, w, h)
PY
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key --window "$window" Escape
  finish tiny 0
  captures_ok esc tiny
  ;;
auto)
  # The default start with a display up: a window, played to the script's ESC.
  video=
  launch auto --audio=off $(capture_args auto) --keys="wait:200 ENTER wait:800 ESC"
  finish auto 0
  [[ -s auto.err ]] && fail "unexpected messages: $(cat auto.err)"
  captures_ok esc auto
  ;;
display-lost)
  # The connection to the display breaks in flight: the window killed through its window
  # manager's X server, or the server itself gone. One line, status 1, whole captures (the trace
  # has no end line: the run did not end in one of its own ways), nothing left beside them.
  start_wm
  for how in windowkill server; do
    for try in 1 2 3; do
      name=$how$try
      if [[ $how == server ]]; then
        # A server of its own, to be killed.
        new_xvfb "$name"
        server=$xvfb_pid
        DISPLAY=$xvfb_display launch "$name" --audio=off $(capture_args "$name") \
          --keys="wait:200 ENTER wait:300 shot:$name.flight.png"
      else
        launch "$name" --audio=off $(capture_args "$name") \
          --keys="wait:200 ENTER wait:300 shot:$name.flight.png"
      fi
      wait_for "$name's flight" 20 test -e "$name.flight.png"
      if [[ $how == server ]]; then kill -TERM "$server"; else xdotool windowkill "$window"; fi
      finish "$name" 1
      [[ $(cat "$name.err") == "whirlbeak: the display connection was lost" ]] ||
        fail "$name: want one line about the display, got: $(cat "$name.err")"
      python3 "$reliability_dir/check_captures.py" --png "$name.png" --wav "$name.wav" --trace "$name.txt" ||
        fail "$name: the captures are not whole"
    done
  done
  ;;
scale)
  # --scale=8 on a 1600x1200 screen: a 5120x3840 window would reach past it; it opens at the
  # largest 4:3 size that fits, with one warning line, and plays.
  launch scale --audio=off --scale=8 --trace=scale.txt --keys="wait:200 ENTER wait:300 ESC"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  finish scale 0
  ((WIDTH <= 1600 && HEIGHT <= 1200 && WIDTH * 3 == HEIGHT * 4)) ||
    fail "the window is ${WIDTH}x$HEIGHT, want 4:3 within 1600x1200"
  [[ $(cat scale.err) == "whirlbeak: warning: --scale=8: a window of 5120x3840 does not fit the screen (1600x1200 free); it opens at 1600x1200" ]] ||
    fail "want one warning line, got: $(cat scale.err)"
  [[ $(last_event scale.txt) == "end esc" ]] || fail "the run did not reach its ESC"
  ;;
*) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
