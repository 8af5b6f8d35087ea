#!/usr/bin/env bash
# The speaker on a real PulseAudio server against its goals: over a 13 s run, every edge within
# 1 ms of the trace (p95) from the very first one, tone lengths within 0.3 ms, latency from the
# call to the sink at most 30 ms, no underrun with four (or --busy) busy cores beside it, and
# after any underrun the edges back in place within 150 ms; natively and through ALSA's pulse
# plugin. Prints one line of figures per case and a verdict for each goal.
#   pulse_edges.sh [--server=pulseaudio|pipewire] [--busy=N] [--paths=LIST] BUILD_DIR [RUNS]
#     RUNS of each case, 2 unless given; N busy cores in the busy case, 4 unless given; LIST the
#     paths to measure, space-separated, all of the server's unless given; --keep leaves the
#     work folder (recordings, traces, each edge's error in *-game.dump, the server's log).
# On PulseAudio the paths are SDL's pulseaudio driver and ALSA's pulse plugin; on PipeWire, the
# driver the program picks (SDL's pipewire), SDL's pulseaudio driver into PipeWire's PulseAudio
# server and ALSA's pulse plugin into it. Underruns are the server's own count: PulseAudio's
# "Implicit underrun" lines, PipeWire's "client too slow" cycles.
# Edges are timed on the monotonic clock, the sink's recording placed on it by the arrival times
# of its blocks (a null sink's clock runs a little off the monotonic one); the figures at the
# sink's nominal rate are printed beside them.
set -u
server=pulseaudio busy_cores=4 only_paths= keep=0
while [[ ${1:-} == --* ]]; do
  case $1 in
    --server=*) server=${1#--server=} ;;
    --busy=*) busy_cores=${1#--busy=} ;;
    --paths=*) only_paths=${1#--paths=} ;;
    --keep) keep=1 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[[ $server == pulseaudio || $server == pipewire ]] || { echo "unknown server $server" >&2; exit 2; }
build=$(cd "$1" && pwd) runs=${2:-2}
here=$(cd "$(dirname "$0")" && pwd)
tests=$here/../../tests
work=$(mktemp -d /tmp/whirlbeak-pulse-bench-XXXXXX)
source "$tests/lib/x11.sh"
source "$tests/lib/pulse.sh"
if ((keep)); then echo "the work folder, kept: $work"; else at_exit "rm -rf '$work'"; fi
cd "$work" || exit 1
start_xvfb
if [[ $server == pipewire ]]; then
  source "$tests/lib/pipewire.sh"
  # The server's info level logs the cycles a stream missed.
  pipewire_debug=3 start_pipewire
  paths="pipewire native alsa"
  underruns() { pipewire_xruns; }
  ended=0  # a stream's end is no missed cycle
else
  # Underruns are logged at the debug level, and one when a stream ends.
  pulse_log_level=debug start_pulse
  paths="native alsa"
  underruns() { grep -c 'Implicit underrun' "$work/pulse.log"; }
  ended=2  # two streams ended: the game's and the engine's
fi
[[ -n $only_paths ]] && paths=$only_paths
edges=$tests/sound/edges.py
keys="wait:300 ENTER wait:2500 $(printf 'DOWN %.0s' $(seq 11)) wait:4000 UP wait:2500 ESC"

busy=()
load() {
  local _
  for _ in $(seq "$busy_cores"); do
    sh -c 'while :; do :; done' &
    busy+=($!)
    at_exit "kill ${busy[-1]}"
  done
}
unload() {
  local p
  for p in "${busy[@]}"; do kill "$p"; wait "$p" 2>/dev/null; done
  busy=()
}

bad=0
verdict() {  # verdict NAME FIGURES EXPR
  python3 -c "
import json, sys
f = json.loads(sys.argv[1]); ok = eval(sys.argv[2])
print('   %-44s %s' % (sys.argv[3], 'met' if ok else 'MISSED'))
sys.exit(0 if ok else 1)" "$2" "$3" "$1" || bad=1
}

for path in $paths; do
  case $path in
    alsa)
      alsa_through_pulse
      export SDL_AUDIODRIVER=alsa
      ;;
    native) export SDL_AUDIODRIVER=pulseaudio ;;
    pipewire) unset SDL_AUDIODRIVER ;;  # the program's own pick
  esac
  for state in idle busy; do
    [[ $state == busy ]] && load
    for run in $(seq "$runs"); do
      name=$server-$path-$state-$run
      before=$(underruns)
      start_recording "$name-game"
      "$build/whirlbeak" --video=window --audio=on --volume=50 --trace="$name.txt" --keys="$keys" \
        2>"$name.err"
      stop_recording
      game=$(python3 "$edges" --events "$name.txt" --rec "$name-game.raw" --log "$name-game.log" \
        --dump "$name-game.dump" --json)
      # The same in the recording's own samples, taken as 48 kHz of the program's clock.
      nominal=$(python3 "$edges" --events "$name.txt" --rec "$name-game.raw" --json)
      start_recording "$name-engine"
      "$build/bench/bench_speaker_engine" 13 "$name.events" 2>>"$name.err"
      stop_recording
      engine=$(python3 "$edges" --events "$name.events" --rec "$name-engine.raw" \
        --log "$name-engine.log" --monotonic --json)
      under=$(($(underruns) - before - ended))
      echo "$name game:   $game"
      echo "$name game at the sink's nominal rate: $nominal"
      echo "$name engine: $engine"
      echo "$name underruns: $under"
      verdict "edges p95 <= 1 ms (game)" "$game" "f['p95_ms'] <= 1.0"
      verdict "edges p95 <= 1 ms (engine)" "$engine" "f['p95_ms'] <= 1.0"
      verdict "tone lengths p95 <= 0.3 ms (game)" "$game" "f['length_p95_ms'] <= 0.3"
      verdict "latency p95 <= 30 ms (engine)" "$engine" "f['latency_p95_ms'] <= 30"
      verdict "no underrun" "{\"u\": $under}" "f['u'] == 0"
      verdict "edges out of place <= 150 ms at a time (game)" "$game" "f['out_ms'] <= 150"
    done
    [[ $state == busy ]] && unload
  done
done
exit $bad
