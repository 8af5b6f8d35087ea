#!/usr/bin/env bash
# What the terminal picture costs in flight: whirlbeak flies for SECONDS in a detached tmux pane
# (TERM=tmux-256color, UTF-8) of each size and colour depth, and the script prints, per case, the
# process's CPU time (all threads) over its wall time as a share of one core, and what it sent to
# the terminal: KB a second, pictures a second and bytes a picture (mean and largest; the first,
# whole picture apart). The bytes come from a second run under strace (one write a picture),
# which adds CPU time of its own and so is not the run whose CPU is shown.
#
# usage: flight_cpu.sh WHIRLBEAK [SECONDS] [COLSxROWS:COLOURS ...]
#   COLOURS 256 or truecolor; the cases default to 80x25, 160x50 and 240x67 in both.
set -euo pipefail

bin=$(realpath "$1")
secs=${2:-30}
shift $(($# >= 2 ? 2 : $#))
cases=("$@")
if ((${#cases[@]} == 0)); then
  cases=(80x25:256 160x50:256 240x67:256 80x25:truecolor 160x50:truecolor 240x67:truecolor)
fi
command -v strace >/dev/null || { echo "strace is needed for the bytes" >&2; exit 1; }
work=$(mktemp -d)
socks=()
cleanup() {
  for s in "${socks[@]}"; do tmux -L "$s" -f /dev/null kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# start NAME COLS ROWS COLOURS TRACE: one run in its own tmux server; TRACE=1 under strace.
start() {
  local name=$1 cols=$2 rows=$3 colours=$4 traced=$5 dir="$work/$1"
  mkdir -p "$dir"
  local run=("$bin" --video=terminal --audio=off "--keys=ENTER wait:$((secs * 1000)) ESC")
  if ((traced)); then
    run=(strace -f -qq --seccomp-bpf -e trace=write -e signal=none -o "$dir/writes" "${run[@]}")
  fi
  local colorterm=""
  [[ $colours == truecolor ]] && colorterm=truecolor
  cat > "$dir/run.sh" <<RUN
#!/bin/sh
cd '$dir'
export TERM=tmux-256color LANG=C.UTF-8 COLORTERM='$colorterm'
[ -n "\$COLORTERM" ] || unset COLORTERM
/usr/bin/time -f '%U %S %e' -o cpu.tmp $(printf '%q ' "${run[@]}")
mv cpu.tmp cpu
exec sleep 600
RUN
  local sock="whirlbeak-bench-$$-$name"
  socks+=("$sock")
  tmux -L "$sock" -f /dev/null new-session -d -s bench -x "$cols" -y "$rows" "sh '$dir/run.sh'"
  tmux -L "$sock" -f /dev/null set-option -t bench -g status off >/dev/null
}

for c in "${cases[@]}"; do
  size=${c%%:*} colours=${c#*:}
  start "${size}-${colours}-cpu" "${size%x*}" "${size#*x}" "$colours" 0
  start "${size}-${colours}-bytes" "${size%x*}" "${size#*x}" "$colours" 1
done
for d in "$work"/*/; do
  for ((i = 0; i < (secs + 60) * 10; i++)); do
    [[ -s $d/cpu ]] && break
    sleep 0.1
  done
  [[ -s $d/cpu ]] || { echo "the run in $d did not end" >&2; exit 1; }
done

printf '| terminal | colours | CPU, share of a core | KB/s | pictures/s | bytes a picture, mean (max) | first picture, bytes |\n'
printf '|---|---|---|---|---|---|---|\n'
for c in "${cases[@]}"; do
  size=${c%%:*} colours=${c#*:}
  read -r user sys wall < "$work/${size}-${colours}-cpu/cpu"
  read -r _ _ bwall < "$work/${size}-${colours}-bytes/cpu"
  # Writes to the terminal, by the bytes each sent; the first picture follows the screen set-up.
  grep -o 'write(1, .*= [0-9]*$' "$work/${size}-${colours}-bytes/writes" | sed 's/.*= //' |
    awk -v size="$size" -v colours="$colours" -v u="$user" -v s="$sys" -v w="$wall" -v bw="$bwall" '
      NR == 2 { first = $1 }
      { n++; v[n] = $1 }
      END {
        # The last write gives the terminal back; the first sets it up.
        for (i = 3; i < n; i++) { sum += v[i]; if (v[i] > max) max = v[i]; m++ }
        for (i = 1; i <= n; i++) all += v[i]
        printf "| %s | %s | %.1f%% | %.1f | %.1f | %d (%d) | %d |\n", size, colours,
               100 * (u + s) / w, all / 1024 / bw, (n - 2) / bw, m ? sum / m : 0, max, first
      }'
done
