#!/usr/bin/env bash
# A live session, typed by a person's tools into the window (xdotool, under Xvfb) or into the
# terminal (tmux), recorded with --record and replayed headless: the replay must read the same
# keys and make the same calls in the same order, and end on the same picture.
#   live.sh MODE SESSION WHIRLBEAK GIFCHECK WORKDIR [LIST_KEYS]
#     MODE     window | terminal
#     SESSION  extended: arrows, the editing keys and a function key
#              help:     the help page, dismissed by a letter, by ESC and by an arrow
#              burst:    twenty keystrokes at once, more than the keyboard buffer holds
#              every:    every key of the key table this mode can type (LIST_KEYS lists them),
#                        in bursts of twelve: each must be read, and replayed one place each
#              pauses:   a bomb and keys all through its fall and burst (also --gif, checked)
#              signal:   SIGTERM in flight: the recording is whole and replays the run so far
# Exit 0 passed, 1 failed, 77 skipped (Xvfb cannot start here).
set -u
mode=$1 session=$2 bin=$3 gifcheck=$4 work=$5 list_keys=${6:-}
source "$(dirname "$0")/../lib/x11.sh"
source "$(dirname "$0")/../lib/tmux.sh"
fresh_workdir

captures=(--record=rec.txt --trace=live.txt --screenshot=live.png)
[[ $session == pauses ]] && captures+=(--gif=live.gif)

# --- starting the session and typing into it ------------------------------------------------
pid= window=
if [[ $mode == window ]]; then
  need xdotool
  start_xvfb
  "$bin" --video=window --audio=off "${captures[@]}" >out.txt 2>err.txt &
  pid=$!
  at_exit "kill -KILL $pid"
  game_window "$pid" || fail "no window appeared; stderr: $(cat err.txt)"
  wait_for "the keyboard focus" 20 focused "$window"
  # type GAP_MS KEY...: the keys, GAP_MS apart (X keysym names).
  type() {
    local gap=$1
    shift
    xdotool key --delay "$gap" "$@"
  }
  burst() { xdotool type --delay 0 "$1"; }
  # burst_keys KEY...: the keys at once (xdotool's names, modifiers as shift+Tab).
  burst_keys() { xdotool key --delay 0 "$@"; }
else
  start_tmux "record-$session"
  cat >run.sh <<RUN
#!/bin/sh
cd '$work'
export TERM=tmux-256color LANG=C.UTF-8
sh -c 'echo \$\$ > pid; exec "\$@"' sh '$bin' --video=terminal --audio=off ${captures[*]} 2>err.txt
echo \$? > status
exec sleep 600
RUN
  tmx new-session -d -s game -x 160 -y 50 "sh '$work/run.sh'"
  wait_for "the program to start" 10 test -s pid
  pid=$(cat pid)
  wait_for "the title card" 10 pane_has game '[34]8;5;'
  # The X keysym names of the keys used here, as tmux calls them.
  tmux_name() {
    case $1 in
      Return) echo Enter ;; Prior) echo PPage ;; Next) echo NPage ;;
      Insert) echo IC ;; Delete) echo DC ;; *) echo "$1" ;;
    esac
  }
  type() {
    local gap=$1 k
    shift
    for k in "$@"; do
      tmx send-keys -t game "$(tmux_name "$k")"
      sleep "$(printf '0.%03d' "$gap")"
    done
  }
  burst() { tmx send-keys -t game -l "$1"; }
  # burst_keys HEX...: the keys' bytes at once, each key's bytes as one hexadecimal string.
  burst_keys() {
    local bytes=() k
    for k in "$@"; do
      while [[ -n $k ]]; do
        bytes+=("${k:0:2}")
        k=${k:2}
      done
    done
    tmx send-keys -t game -H "${bytes[@]}"
  }
fi

ended() { not_running "$pid" || { [[ $mode == terminal ]] && test -s status; }; }
# The program's end: its status must be want (0, or 143 after SIGTERM).
want=0
await_end() {
  wait_for "the session to end" 30 ended
  if [[ $mode == window ]]; then
    reap "$pid" 5
  else
    status=$(cat status)
  fi
  [[ $status == "$want" ]] || fail "exit status $status, want $want; stderr: $(cat err.txt)"
}

# --- the session ----------------------------------------------------------------------------
case $session in
extended)
  type 150 Return Left Up Right Down Home End Prior Next Insert Delete F10 Down Escape
  ;;
help)
  type 300 Return F1 a F1 Escape F1 Up Escape
  ;;
burst)
  type 150 Return
  burst aaaaaaaaaaKKKKKKKKKK
  # ESC may find the buffer full: it is typed again until the game reads one.
  until ended; do
    type 200 Escape
  done
  ;;
every)
  [[ -x $list_keys ]] || fail "no key list program given"
  "$list_keys" "$mode" >keys.list || fail "list_keys $mode failed"
  mapfile -t keys < <(cut -d' ' -f1 keys.list)
  ((${#keys[@]} > 30)) || fail "only ${#keys[@]} keys listed: $(cat keys.list)"
  type 150 Return
  # Twelve at a time, at most 24 codes: the game reads one a frame, so a burst is read within
  # about 1.5 s and the next finds the buffer empty. Recorded as two places for an extended key,
  # the burst would overflow the buffer on replay.
  for ((i = 0; i < ${#keys[@]}; i += 12)); do
    burst_keys "${keys[@]:i:12}"
    sleep 3
  done
  until ended; do
    type 200 Escape
  done
  ;;
pauses)
  type 100 Return Up Up Up Return
  for _ in $(seq 12); do type 130 Left Right; done
  type 100 Escape
  ;;
signal)
  type 200 Return Left Left Up
  kill -TERM "$pid"
  want=$((128 + 15))
  ;;
*) fail "unknown session $session" ;;
esac
await_end

# --- the replay -----------------------------------------------------------------------------
[[ -s rec.txt ]] || fail "no recording"
head -n 1 rec.txt | grep -q "^# whirlbeak .* $mode session recorded " ||
  fail "the recording does not open with its comment line: $(head -n 1 rec.txt)"
"$bin" --video=headless --keys-file=rec.txt --trace=replay.txt --screenshot=replay.png \
  2>replay.err || fail "the replay failed: $(cat replay.err)"
events() { cut -d' ' -f2- "$1"; }
if [[ $session == signal ]]; then
  # The run was cut inside a pause; the replay runs on to the first key check after it.
  [[ $(tail -n 1 live.txt) == *" end signal" ]] || fail "the live trace does not end by the signal"
  events live.txt | sed '$d' >live.events
  events replay.txt | head -n "$(wc -l <live.events)" >replay.events
  cmp -s live.events replay.events ||
    fail "the replay does not begin with the live run: $(diff live.events replay.events | head -n 5)"
else
  events live.txt >live.events
  events replay.txt >replay.events
  cmp -s live.events replay.events ||
    fail "the replay differs from the live run: $(diff live.events replay.events | head -n 8)
recording: $(cat rec.txt)"
  cmp -s live.png replay.png || fail "the replay ends on another picture than the live run"
fi
grep -q '^key ' live.events || fail "the game read no key at all"
if [[ $session == every ]]; then
  # Each key's codes, in a row among the codes the game read.
  read_codes=" $(grep '^key ' live.events | cut -d' ' -f2 | tr '\n' ' ')"
  while read -r how codes; do
    [[ $read_codes == *" $codes "* ]] || fail "the game never read $how as $codes"
  done <keys.list
fi

if [[ $session == pauses ]]; then
  length=$(tail -n 1 live.txt | cut -d' ' -f1)
  "$gifcheck" live.gif live.png "$length" || fail "the live run's GIF"
fi
echo "ok ($mode $session): $(grep -c '^key ' live.events) key codes read, replayed exactly"
