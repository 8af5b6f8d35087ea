#!/usr/bin/env bash
# Every signal that ends the process, one run each, sent by kill to whirlbeak playing in the
# terminal inside tmux with every capture on: the process dies of the signal, the terminal is
# given back exactly as it was (stty modes, main screen, cursor shown, keypad and wrap as before)
# and no file is left behind, neither a capture nor its temporary. A signal that the process
# was started with ignored (tmux's shell may ignore some) does not end it and is left out.
#
# usage: tmux_signals.sh WHIRLBEAK WORKDIR
set -euo pipefail

bin=$1
work=$2
source "$(dirname "$0")/../lib/tmux.sh"
fresh_workdir
start_tmux signals

signals=(QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM STKFLT VTALRM PROF XCPU IO PWR SYS)
for ((n = $(kill -l RTMIN); n <= $(kill -l RTMAX); n++)); do signals+=("$n"); done

modes() { tmx display-message -p -t "$1" \
  '#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag} #{wrap_flag}'; }
have() { [[ -s $1 ]]; }
ignored() { # PID NUMBER: the process ignores the signal
  local mask
  mask=$(awk '/^SigIgn:/ {print $2}' "/proc/$1/status")
  (((16#$mask >> ($2 - 1)) & 1))
}

failures=0 tried=0
for sig in "${signals[@]}"; do
  if [[ $sig == [0-9]* ]]; then num=$sig; else num=$(kill -l "$sig"); fi
  dir=$work/$sig
  mkdir -p "$dir"
  cat > "$dir/run.sh" <<RUN
#!/bin/sh
cd '$dir'
ulimit -c 0
export TERM=tmux-256color LANG=C.UTF-8
while [ ! -e go ]; do sleep 0.05; done
stty -a > before
sh -c 'echo \$\$ > pid; exec "\$@"' sh '$bin' --video=terminal --audio=off --trace=trace.txt \
  --wav=w.wav --record=r.keys --screenshot=s.png --gif=g.gif
echo \$? > status.tmp
mv status.tmp status
stty -a > after
exec sleep 600
RUN
  s=s$num
  tmx new-session -d -s "$s" -x 120 -y 40 "sh '$dir/run.sh'"
  tmx set-option -t "$s" -g status off >/dev/null
  wait_for "the pane ($sig)" 10 tmx has-session -t "$s"
  fresh=$(modes "$s")
  touch "$dir/go"
  wait_for "the program to start ($sig)" 10 have "$dir/pid"
  pid=$(cat "$dir/pid")
  wait_for "the title card ($sig)" 10 pane_has "$s" '[34]8;5;'
  if ignored "$pid" "$num"; then
    echo "SIG$sig: ignored by the process as started, left out"
    kill -KILL "$pid"
    tmx kill-session -t "$s"
    continue
  fi
  tried=$((tried + 1))
  kill -"$sig" "$pid"
  wait_for "the program to end (SIG$sig)" 15 have "$dir/status"
  wait_for "the terminal modes after the run (SIG$sig)" 5 have "$dir/after"
  bad=()
  status=$(cat "$dir/status")
  ((status == 128 + num)) || bad+=("exit status $status, expected $((128 + num))")
  cmp -s "$dir/before" "$dir/after" || bad+=("stty -a differs")
  [[ $(modes "$s") == "$fresh" ]] || bad+=("screen modes $(modes "$s"), before: $fresh")
  left=$(find "$dir" -mindepth 1 -printf '%f\n' |
    grep -Ev '^(run\.sh|go|pid|before|after|status)$' | tr '\n' ' ' || true)
  [[ -z $left ]] || bad+=("left behind: $left")
  if ((${#bad[@]})); then
    echo "FAIL SIG$sig: ${bad[*]}" >&2
    failures=$((failures + 1))
  fi
  tmx kill-session -t "$s"
done
((tried > 0)) || fail "no signal could be tried"
((failures == 0)) || fail "$failures of $tried signals"
echo "ok: $tried signals end the process with the terminal given back and nothing left behind"
