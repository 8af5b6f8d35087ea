#!/usr/bin/env bash
# The share of one core the program takes while it waits for a key with no deadline (the title
# card, the help page), in a window under Xvfb and in a terminal under tmux: utime + stime of the
# process from /proc/PID/stat over SECONDS. Also the time from SIGTERM to the end of the process
# at the title card.
#   idle_cpu.sh WHIRLBEAK [SECONDS [AUDIO]]      (SECONDS 10, AUDIO off unless given)
set -eu
bin=$(realpath "$1") seconds=${2:-10} audio=${3:-off}
source "$(dirname "$0")/../tests/lib/x11.sh"
source "$(dirname "$0")/../tests/lib/tmux.sh"
work=$(mktemp -d)
at_exit "rm -rf '$work'"
start_xvfb
start_tmux idle

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# measure LABEL PID: the process's share of a core over SECONDS.
measure() {
  local t0 t1 w0 w1
  sleep 1.5  # past the start-up and the keys
  t0=$(ticks "$2") w0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(ticks "$2") w1=$(date +%s.%N)
  awk -v t="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" -v w0="$w0" -v w1="$w1" -v l="$1" 'BEGIN {
      printf "%-22s %.3f s of CPU in %.1f s: %.2f%% of a core\n", l, t / hz, w1 - w0,
             100 * t / hz / (w1 - w0) }'
}
# sigterm_ms PID: milliseconds from SIGTERM to the process's end.
sigterm_ms() {
  local t0 t1
  t0=$(date +%s%N)
  kill -TERM "$1"
  while kill -0 "$1" 2>/dev/null; do sleep 0.001; done
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}

help_keys="wait:300 ENTER wait:300 F1"
for screen in title help; do
  keys=()
  [[ $screen == help ]] && keys=(--keys="$help_keys")
  "$bin" --video=window --audio="$audio" "${keys[@]}" &
  game=$!
  at_exit "kill $game"
  measure "window, $screen:" "$game"
  if [[ $screen == title ]]; then
    echo "window, title: SIGTERM to exit in $(sigterm_ms "$game") ms"
  else
    kill "$game"
  fi
  wait "$game" 2>/dev/null || true
done

for screen in title help; do
  keys=
  [[ $screen == help ]] && keys="--keys='$help_keys'"
  tmx new-session -d -s "$screen" -x 100 -y 40 \
    "sh -c 'echo \$\$ > $work/$screen.pid; exec \"\$@\"' sh '$bin' --video=terminal --audio=$audio $keys; sleep 60"
  wait_for "the game in tmux" 5 test -s "$work/$screen.pid"
  game=$(cat "$work/$screen.pid")
  measure "terminal, $screen:" "$game"
  if [[ $screen == title ]]; then
    echo "terminal, title: SIGTERM to exit in $(sigterm_ms "$game") ms"
  else
    kill "$game"
  fi
done
