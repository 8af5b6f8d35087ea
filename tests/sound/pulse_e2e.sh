#!/usr/bin/env bash
# The speaker through a real PulseAudio server: the game in a window under Xvfb plays a flight,
# a descent to the floor with its winding down, and a lift-off; the sink's monitor is recorded
# and its edges compared with the program's trace, aligned by the first edge.
#   pulse_e2e.sh CASE WHIRLBEAK WORKDIR      CASE: native | alsa (ALSA through the pulse plugin)
# Exit 0 passed, 1 failed, 77 skipped (Xvfb or the sound server cannot start here).
# The bounds are loose enough for a busy machine, yet a few milliseconds of systematic error
# or a stream that slews fail; bench/sound/pulse_edges.sh measures against the goals.
set -u
case_name=$1 bin=$2 work=$3
source "$(dirname "$0")/../reliability/lib.sh"
source "$(dirname "$0")/pulse.sh"
fresh_workdir
start_xvfb
start_pulse
case $case_name in
native) export SDL_AUDIODRIVER=pulseaudio ;;
alsa)
  alsa_through_pulse
  export SDL_AUDIODRIVER=alsa
  ;;
*) fail "unknown case $case_name" ;;
esac

keys="wait:300 ENTER wait:2500 $(printf 'DOWN %.0s' $(seq 11)) wait:4000 UP wait:2500 ESC"
start_recording rec
"$bin" --video=window --audio=on --volume=50 --trace=trace.txt --keys="$keys" >game.out 2>game.err &
game=$!
at_exit "kill -KILL $game"
reap "$game" 60
stop_recording
((status == 0)) || fail "the game ended with status $status: $(cat game.err)"
[[ ! -s game.err ]] || fail "the game complained: $(cat game.err)"
python3 "$sound_dir/edges.py" --events trace.txt --rec rec.raw --log rec.log \
  --max-median 2.5 --min-matched 0.9 || fail "the speaker's edges are off"
echo "PASS: $case_name"
