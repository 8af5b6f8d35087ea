#!/usr/bin/env bash
# Plays whirlbeak in the terminal inside a detached tmux session and checks, from outside, what a
# player would see: the picture's colours, the keys in the trace, the exit status, and that the
# terminal is given back exactly as it was (modes, screen, cursor) at every kind of end.
#
# usage: tmux_e2e.sh WHIRLBEAK SCENARIO WORKDIR
#   play         Enter, Up, Alt+X, K, F1 (help page), a key, ESC: status 0, trace has the keys,
#                the recording writes Alt+X as the window gives it (scan:45)
#   redraw       the help page, drawn as changes over the flight, looks as a whole redraw
#                (Ctrl+L) of it does (direct colour)
#   held         an arrow held 2 s in flight, as a terminal's repeat types it (30 a second):
#                the game moves all the while and reads its last code within 200 ms of the last
#   ctrlc-title  Ctrl+C at the title card (direct colour)
#   ctrlc-flight Ctrl+C in flight
#   sigterm      SIGTERM in flight
#   sighup       SIGHUP at the title card
#   sigsegv      a crash signal in flight: the terminal is restored, the process dies of it
#   sigquit      another signal that ends the process, in flight: the same
#   noise        in flight, sequences no key sends (CSI with intermediate bytes or a private
#                marker, 8-bit CSI, 300 parameter bytes, a 300-byte OSC with no end) typed
#                as one paste would: the game goes on, takes Left after them, ESC ends it (0)
#   letters      LANG=C: national letters typed (UTF-8 у, 0x9a, a lone 0x83) are no signal:
#                the game goes on, ESC ends it (0)
#   intr         stty intr ^G: Ctrl+C is a key of the game, Ctrl+G ends the run as SIGINT does
#   kitty, foot  TERM=xterm-kitty or foot inside tmux (which passes neither kitty nor sixel images
#                on, while it gives the cells' pixel size): the picture is drawn in characters,
#                the game plays, ESC ends it (0)
#   crash-HOW    libtermkey crashes in flight (segv, stack, fpe, ill, abort: CRASHER, preloaded,
#                makes it fault so on the key ~): the terminal is given back, every capture made
#                so far is complete (trace without an end line, WAV, recording, screenshot, GIF),
#                no temporary is left, a line says so, and the process dies of the fault
#
# usage: tmux_e2e.sh WHIRLBEAK SCENARIO WORKDIR [CRASHER]
set -euo pipefail

bin=$1
scenario=$2
work=$3
crasher=${4:-}
source "$(dirname "$0")/../lib/tmux.sh"
fresh_workdir
start_tmux "$scenario"

# What a failure shows besides its reason: the pane and the trace's last lines.
fail() {
  echo "FAIL ($scenario): $*" >&2
  echo "--- pane:" >&2
  tmx capture-pane -p -t game 2>/dev/null | sed -n '1,12p' >&2 || true
  [[ -f $work/trace.txt ]] && { echo "--- trace (last lines):" >&2; tail -n 5 "$work/trace.txt" >&2; }
  exit 1
}

have_file() { [[ -s $work/$1 ]]; }
# The pane shows the same thing twice, 200 ms apart.
pane_steady() {
  local a b
  a=$(tmx capture-pane -e -p -t game)
  sleep 0.2
  b=$(tmx capture-pane -e -p -t game)
  [[ $a == "$b" ]]
}
# Screens cleared so far by the program: one a whole redraw.
count_clears() { grep -ao $'\e\\[2J' "$work/sent" 2>/dev/null | wc -l; }
cleared_since() { (($(count_clears) > $1)); }

colorterm=""
audio=off
record=
lang=C.UTF-8
stty_set=:
preload=
term=tmux-256color
case $scenario in
  kitty) term=xterm-kitty ;;
  foot) term=foot ;;
  play) audio=auto record=--record=record.keys ;;
  crash-*)
    record="--record=record.keys --wav=w.wav --screenshot=s.png --gif=g.gif"
    preload="LD_PRELOAD='$crasher' WHIRLBEAK_CRASH=${scenario#crash-}"
    ;;
  ctrlc-title | redraw) colorterm=truecolor ;;
  letters) lang=C ;;
  intr) stty_set="stty intr ^G" ;;
esac

cat > "$work/run.sh" <<RUN
#!/bin/sh
cd '$work'
ulimit -c 0
export TERM=$term LANG=$lang COLORTERM='$colorterm'
[ -n "\$COLORTERM" ] || unset COLORTERM
while [ ! -e go ]; do sleep 0.05; done
$stty_set
stty -a > before
$preload sh -c 'echo \$\$ > pid; exec "\$@"' sh '$bin' --video=terminal --audio=$audio --trace=trace.txt $record
echo \$? > status.tmp
mv status.tmp status
stty -a > after
exec sleep 600
RUN

modes() { tmx display-message -p -t game \
  '#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag} #{wrap_flag}'; }

tmx new-session -d -s game -x 160 -y 50 "sh '$work/run.sh'"
tmx set-option -t game -g status off >/dev/null
wait_for "the pane" 10 tmx has-session -t game
fresh_modes=$(modes)
# Everything the program writes to the terminal, as it comes.
tmx pipe-pane -o -t game "cat >> '$work/sent'"
touch "$work/go"

if [[ $colorterm == truecolor ]]; then
  cyan='[34]8;2;0;170;170'
  red='[34]8;2;170;0;0'
  any_colour='[34]8;2;'
else
  cyan='[34]8;5;37[m;]'
  red='[34]8;5;124[m;]'
  any_colour='[34]8;5;'
fi

wait_for "the program to start" 10 have_file pid
pid=$(cat "$work/pid")
wait_for "the title card" 10 pane_has game "$any_colour"
[[ $(modes) == "1 0 "* ]] || fail "alternate screen and hidden cursor expected while running: $(modes)"

fly() {
  tmx send-keys -t game Enter
  wait_for "the sky (cyan)" 10 pane_has game "$cyan"
}

expect_status=0
expect_end="end signal"
case $scenario in
  play)
    fly
    tmx send-keys -t game Up
    tmx send-keys -t game M-x
    tmx send-keys -t game K
    tmx send-keys -t game F1
    wait_for "the help page (red)" 10 pane_has game "$red"
    if tmx capture-pane -p -t game | grep -Eiq 'alsa|pulse|jack|sdl|warning'; then
      fail "something else wrote on the game's screen"
    fi
    tmx send-keys -t game x
    wait_for "the sky after the help page" 10 pane_has game "$cyan"
    tmx send-keys -t game Escape
    expect_end="end esc"
    ;;
  redraw)
    fly
    tmx send-keys -t game Up
    tmx send-keys -t game Right
    sleep 1  # pictures of the flight, each sent as changes
    tmx send-keys -t game F1
    wait_for "the help page (red)" 10 pane_has game "$red"
    wait_for "the help page to be drawn" 10 pane_steady
    tmx capture-pane -e -p -t game > "$work/changes"
    clears=$(count_clears)
    tmx send-keys -t game C-l
    wait_for "a whole redraw" 10 cleared_since "$clears"
    wait_for "the whole redraw to be drawn" 10 pane_steady
    tmx capture-pane -e -p -t game > "$work/whole"
    python3 "$(dirname "$0")/same_look.py" "$work/changes" "$work/whole" ||
      fail "the help page drawn as changes looks different from its whole redraw"
    grep -q ' key 12$' "$work/trace.txt" && fail "Ctrl+L reached the game as a key"
    tmx send-keys -t game x
    wait_for "the sky after the help page" 10 pane_has game "$cyan"
    tmx send-keys -t game Escape
    expect_end="end esc"
    ;;
  held)
    now() { python3 -c 'import time; print("%.3f" % time.time())'; }
    sync_at=$(now)
    fly
    sleep 0.5
    held_from=$(now)
    for _ in $(seq 60); do
      tmx send-keys -t game Left
      sleep 0.033
    done
    let_go=$(now)
    sleep 1
    tmx send-keys -t game Escape
    expect_end="end esc"
    ;;
  ctrlc-title)
    tmx send-keys -t game C-c
    expect_status=$((128 + 2))
    ;;
  ctrlc-flight)
    fly
    tmx send-keys -t game C-c
    expect_status=$((128 + 2))
    ;;
  sigterm)
    fly
    kill -TERM "$pid"
    expect_status=$((128 + 15))
    ;;
  sighup)
    kill -HUP "$pid"
    expect_status=$((128 + 1))
    ;;
  sigsegv)
    fly
    kill -SEGV "$pid"
    expect_status=$((128 + 11))
    expect_end=""
    ;;
  sigquit)
    fly
    kill -QUIT "$pid"
    expect_status=$((128 + 3))
    expect_end=""
    ;;
  noise)
    fly
    # One paste: the sequences arrive together, with keys between them.
    long_csi="1b 5b $(printf '31 %.0s' {1..300})41"
    long_osc="1b 5d $(printf '78 %.0s' {1..300})"
    # shellcheck disable=SC2086
    tmx send-keys -t game -H 1b 5b 2a 44 1b 5b 20 44 1b 5b 24 44 1b 5b 31 2a 44 1b 5b 2a 41 \
      9b 2a 44 1b 5b 3f 41 $long_csi $long_osc
    sleep 0.3
    tmx send-keys -t game Left
    sleep 0.3
    tmx send-keys -t game Escape
    expect_end="end esc"
    ;;
  letters)
    fly
    for bytes in "d1 83" "9a" "83" "cf 83" "c3 83"; do
      # shellcheck disable=SC2086
      tmx send-keys -t game -H $bytes
    done
    sleep 0.5
    [[ -e $work/status ]] && fail "a letter ended the run: status $(cat "$work/status")"
    tmx send-keys -t game Escape
    expect_end="end esc"
    ;;
  intr)
    fly
    tmx send-keys -t game C-c
    sleep 0.5
    [[ -e $work/status ]] && fail "Ctrl+C ended the run: status $(cat "$work/status")"
    tmx send-keys -t game C-g
    expect_status=$((128 + 2))
    ;;
  kitty | foot)
    fly
    tmx send-keys -t game Escape
    expect_end="end esc"
    ;;
  crash-*)
    fly
    tmx send-keys -t game Up
    sleep 0.5  # the game reads Up
    tmx send-keys -t game '~'
    declare -A fault=([segv]=SEGV [stack]=SEGV [fpe]=FPE [ill]=ILL [abort]=ABRT)
    expect_status=$((128 + $(kill -l "${fault[${scenario#crash-}]}")))
    expect_end=""
    ;;
  *) fail "unknown scenario" ;;
esac

wait_for "the program to end" 15 have_file status
wait_for "the terminal modes after the run" 5 have_file after
status=$(cat "$work/status")
[[ $status == "$expect_status" ]] || fail "exit status $status, expected $expect_status"
diff -u "$work/before" "$work/after" >&2 || fail "stty -a differs after the run"
[[ $(modes) == "$fresh_modes" ]] || fail "screen modes after the run: $(modes), before: $fresh_modes"
if pane_has game '[34]8;[25];'; then fail "the picture is still on the screen"; fi

if [[ -n $expect_end ]]; then
  last=$(tail -n 1 "$work/trace.txt" | cut -d' ' -f2-)
  [[ $last == "$expect_end" ]] || fail "trace ends with '$last', expected '$expect_end'"
fi
if [[ $scenario == play ]]; then
  keys=$(grep -o ' key [0-9]*$' "$work/trace.txt" | awk '{print $2}' | tr '\n' ' ')
  want="13 0 72 0 45 75 0 59 120 27 "
  [[ $keys == "$want" ]] || fail "keys in the trace: '$keys', expected '$want'"
  # Alt+X is the letter key's scan code, in the recording too (never the letter's text).
  grep -qw 'scan:45' "$work/record.keys" || fail "Alt+X is not scan:45 in the recording: $(cat "$work/record.keys")"
fi
if [[ $scenario == held ]]; then
  python3 "$(dirname "$0")/../lib/held_key.py" "$work/trace.txt" 75 "$held_from" "$let_go" \
    "$sync_at" || fail "a held arrow in the terminal"
fi
if [[ $scenario == noise ]]; then
  keys=$(grep -o ' key [0-9]*$' "$work/trace.txt" | awk '{print $2}' | tr '\n' ' ')
  # The 8-bit CSI byte is no character in UTF-8: what followed it (* D) is typed.
  [[ $keys == "13 42 68 0 75 27 " ]] || fail "keys in the trace: '$keys', expected '13 42 68 0 75 27 '"
fi
if [[ $scenario == crash-* ]]; then
  [[ -f $work/trace.txt ]] || fail "no trace"
  leftover=$(find "$work" -mindepth 1 -printf '%f\n' | grep -Ev '^(run\.sh|go|pid|before|after|status|sent|trace\.txt|record\.keys|w\.wav|s\.png|g\.gif)$' || true)
  [[ -z $leftover ]] || fail "left behind: $leftover"
  keys=$(grep -o ' key [0-9]*$' "$work/trace.txt" | awk '{print $2}' | tr '\n' ' ')
  [[ $keys == "13 0 72 " ]] || fail "keys in the trace: '$keys', expected '13 0 72 '"
  tail -n 1 "$work/trace.txt" | grep -q ' end ' && fail "the trace has an end line"
  grep -qw UP "$work/record.keys" || fail "the recording lacks Up: $(cat "$work/record.keys")"
  python3 - "$work" <<'PY' || fail "a capture is not whole"
import sys, wave
work = sys.argv[1]
with wave.open(f"{work}/w.wav") as w:
    assert w.getframerate() == 48000 and w.getnframes() > 48000 // 10, w.getnframes()
    assert len(w.readframes(w.getnframes())) == 2 * w.getnframes()
assert open(f"{work}/s.png", "rb").read(8) == b"\x89PNG\r\n\x1a\n"
gif = open(f"{work}/g.gif", "rb").read()
assert gif[:6] == b"GIF89a" and gif[-1:] == b";", gif[:6]
PY
  tmx capture-pane -p -t game | grep -q 'the captures were completed up to it' ||
    fail "no line says the captures were completed"
fi
if [[ $scenario == intr ]] && ! grep -q ' key 3$' "$work/trace.txt"; then
  fail "Ctrl+C did not reach the game as a key"
fi
if [[ $scenario == ctrlc-* ]] && grep -q ' key 3$' "$work/trace.txt"; then
  fail "Ctrl+C reached the game as a key"
fi
echo "ok ($scenario)"
