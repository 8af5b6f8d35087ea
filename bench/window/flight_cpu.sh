#!/usr/bin/env bash
# The share of one core the program takes during a flight in a window: utime + stime of the
# process from /proc/PID/stat, before and after. Under Xvfb (x11), or on a headless sway of its
# own drawing with pixman: a Wayland window (wayland; Xwayland off), or an X one through the
# Xwayland of the same sway (xwayland). On sway the display server's share is given too (sway
# and its Xwayland, whose work follows what the client damages), and the sum of both.
#   flight_cpu.sh [--display=x11|wayland|xwayland] WHIRLBEAK [SCALE [SECONDS]]
#     (x11, SCALE 2, SECONDS 30 unless given)
set -eu
display=x11
if [[ ${1:-} == --display=* ]]; then
  display=${1#--display=}
  shift
fi
bin=$1 scale=${2:-2} seconds=${3:-30}
source "$(dirname "$0")/../../tests/lib/x11.sh"
source "$(dirname "$0")/../../tests/lib/wayland.sh"
work=$(mktemp -d)
at_exit "rm -rf '$work'"
case $display in
x11)
  start_xvfb 2600x2000x24
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  ;;
wayland)
  start_sway "$work" --size=2600x2000
  at_exit "stop_sway"
  ;;
xwayland)
  start_sway "$work" --size=2600x2000 --xwayland
  at_exit "stop_sway"
  export SDL_VIDEODRIVER=x11
  ;;
*) echo "unknown display $display" >&2; exit 2 ;;
esac
"$bin" --video=window --audio=off --scale="$scale" \
  --keys="wait:500 ENTER wait:1000 UP UP wait:$(((seconds + 5) * 1000)) ESC" &
game=$!
at_exit "kill $game; wait $game"
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# The display server: sway and what it started (Xwayland), none under Xvfb (its cost is not the
# desktop's).
server_pids() { [[ $display == x11 ]] || echo "$sway_pid" $(pgrep -P "$sway_pid"); }
server_ticks() {
  local sum=0 p
  for p in $(server_pids); do sum=$((sum + $(ticks "$p"))); done
  echo "$sum"
}
sleep 2.5  # the title card is gone and the helicopter flies
t0=$(ticks "$game") s0=$(server_ticks) w0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks "$game") s1=$(server_ticks) w1=$(date +%s.%N)
awk -v t="$((t1 - t0))" -v st="$((s1 - s0))" -v hz="$(getconf CLK_TCK)" -v w0="$w0" -v w1="$w1" \
  -v s="$scale" -v d="$display" -v n="$(ls "/proc/$game/task" | wc -l)" 'BEGIN {
    w = w1 - w0
    printf "%s, scale %d: %.2f s of CPU in %.1f s: %.2f%% of a core (%d threads)", d, s, t / hz,
           w, 100 * t / hz / w, n
    if (d != "x11")
      printf "; display server %.2f%%; both %.2f%%", 100 * st / hz / w, 100 * (t + st) / hz / w
    printf "\n" }'
