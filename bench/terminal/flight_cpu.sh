#!/usr/bin/env bash
# The processor cost of the terminal picture in flight: whirlbeak flies for SECONDS in a detached
# 160x50 tmux pane (256 colours, UTF-8) and the script prints the process's CPU time (all
# threads) over its wall time, as a share of one core. With --count it also runs the program
# under strace to count the writes of pictures to the terminal (one write per picture), which
# adds a little CPU of its own.
#
# usage: flight_cpu.sh WHIRLBEAK [SECONDS] [--count]
set -euo pipefail

bin=$(realpath "$1")
secs=${2:-30}
count=${3:-}
work=$(mktemp -d)
sock="whirlbeak-cpu-$$"
tmx() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

run=("$bin" --video=terminal --audio=off "--keys=ENTER wait:$((secs * 1000)) ESC")
if [[ $count == --count ]]; then
  run=(strace -f -qq --seccomp-bpf -e trace=write -e signal=none -o "$work/writes" "${run[@]}")
fi
printf '%q ' "${run[@]}" > "$work/cmd"
cat > "$work/run.sh" <<RUN
#!/bin/sh
cd '$work'
export TERM=tmux-256color LANG=C.UTF-8
unset COLORTERM
/usr/bin/time -f '%U %S %e' -o cpu.tmp $(cat "$work/cmd")
mv cpu.tmp cpu
exec sleep 600
RUN
tmx new-session -d -s cpu -x 160 -y 50 "sh '$work/run.sh'"
tmx set-option -t cpu -g status off >/dev/null
for ((i = 0; i < (secs + 30) * 10; i++)); do
  [[ -s $work/cpu ]] && break
  sleep 0.1
done
[[ -s $work/cpu ]] || { echo "the run did not end" >&2; exit 1; }
read -r user sys wall < "$work/cpu"
awk -v u="$user" -v s="$sys" -v w="$wall" \
  'BEGIN { printf "cpu %.2f s (user %.2f, sys %.2f) over %.2f s: %.1f%% of a core\n", u + s, u, s, w, 100 * (u + s) / w }'
if [[ $count == --count ]]; then
  pictures=$(grep -c 'write(1,' "$work/writes" || true)
  awk -v n="$pictures" -v w="$wall" 'BEGIN { printf "%d writes to the terminal: %.1f a second\n", n, n / w }'
fi
