#!/usr/bin/env bash
# The share of one core the program takes during a flight in a window: utime + stime of the
# process from /proc/PID/stat, before and after. Under Xvfb (x11), or on a headless sway of its
# own drawing with pixman (wayland; Xwayland off, so the window is a Wayland one).
#   flight_cpu.sh [--display=x11|wayland] WHIRLBEAK [SCALE [SECONDS]]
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
*) echo "unknown display $display" >&2; exit 2 ;;
esac
"$bin" --video=window --audio=off --scale="$scale" \
  --keys="wait:500 ENTER wait:1000 UP UP wait:$(((seconds + 5) * 1000)) ESC" &
game=$!
at_exit "kill $game; wait $game"
ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat"; }
sleep 2.5  # the title card is gone and the helicopter flies
t0=$(ticks) w0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks) w1=$(date +%s.%N)
awk -v t="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" -v w0="$w0" -v w1="$w1" -v s="$scale" \
  -v d="$display" -v n="$(ls "/proc/$game/task" | wc -l)" 'BEGIN {
    printf "%s, scale %d: %.2f s of CPU in %.1f s: %.2f%% of a core (%d threads)\n",
           d, s, t / hz, w1 - w0, 100 * t / hz / (w1 - w0), n }'
