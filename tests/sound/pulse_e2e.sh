#!/usr/bin/env bash
# The speaker through a real PulseAudio server: the game in a window under Xvfb plays a flight,
# a descent to the floor with its winding down, and a lift-off; the sink's monitor is recorded
# and its edges compared with the program's trace, aligned by the first edge. Case lost: the
# server dies in flight, natively and through ALSA; the game goes on silently with one warning
# and its pauses do not feel it. Case underrun: through ALSA and PipeWire's driver, the game is
# stopped three times in flight so that the device runs dry; the sound library's own complaint
# stays off the screen, and the edges are soon back in place.
#   pulse_e2e.sh CASE WHIRLBEAK WORKDIR      CASE: native | alsa (ALSA through the pulse plugin)
#                                                  | lost | underrun | dead (no server answers)
#                                                  | pipewire (SDL's PipeWire driver, picked by
#                                                  default) | pipewire_pulse (PulseAudio's
#                                                  driver into PipeWire's PulseAudio server)
#                                                  | restart (the server killed in flight and
#                                                  started again: PipeWire's driver, PulseAudio's
#                                                  and ALSA's; the sound comes back) | late (no
#                                                  server at the start, one 2 s later: taken)
#                                                  | silence (the stream closed on the title
#                                                  card and the help page, a new one for the
#                                                  next tone: PipeWire's driver, the only one
#                                                  that closes it)
# Exit 0 passed, 1 failed, 77 skipped (Xvfb or the sound server cannot start here).
# The bounds are loose enough for a busy machine, yet a few milliseconds of systematic error
# or a stream that slews fail; bench/sound/pulse_edges.sh measures against the goals.
set -u
case_name=$1 bin=$2 work=$3
source "$(dirname "$0")/../lib/x11.sh"
source "$(dirname "$0")/../lib/pulse.sh"
sound_dir=$(cd "$(dirname "$0")" && pwd)
# edges BOUNDS... -- FILES...: the recording against the trace (edges.py). A sanitized build runs several
# times slower, and beside the rest of its suite its audio thread underruns now and then (the
# stream then plays up to half a second behind until the clock catches up): there the edges
# must be there and mostly in place, and the timing is the plain build's to hold.
sanitized=0
grep -q __asan_init "$bin" 2>/dev/null && sanitized=1
edges() {
  local -a bounds=()
  while [[ $1 != -- ]]; do
    bounds+=("$1")
    shift
  done
  shift
  ((sanitized)) && bounds=(--min-matched 0.5)
  python3 "$sound_dir/edges.py" "${bounds[@]}" "$@"
}
fresh_workdir
start_xvfb
if [[ $case_name == dead ]]; then
  # PULSE_SERVER at a socket no server listens on, and no PipeWire: the one warning says what
  # each driver tried answered.
  runtime_dir run
  export HOME=$work XDG_RUNTIME_DIR=$runtime PULSE_SERVER=unix:$runtime/dead.sock
  unset SDL_AUDIODRIVER PIPEWIRE_REMOTE
  "$bin" --video=window --audio=auto --keys="wait:100 ENTER wait:100 ESC" 2>dead.err ||
    fail "status $? with no sound server: $(cat dead.err)"
  [[ $(wc -l <dead.err) == 1 ]] || fail "want one line, got: $(cat dead.err)"
  for driver in pipewire pulseaudio alsa; do
    grep -Eq "^whirlbeak: warning: no sound device: (.*; )?$driver: [^;]+(; .*)?; playing silently\$" \
      dead.err || fail "the warning does not say what $driver answered: $(cat dead.err)"
  done
  echo "PASS: $case_name ($(cat dead.err))"
  exit 0
fi
case $case_name in
pipewire*)
  source "$(dirname "$0")/../lib/pipewire.sh"
  start_pipewire
  ;;
restart | late | silence | underrun) source "$(dirname "$0")/../lib/pipewire.sh" ;;
*) start_pulse ;;
esac
# fly DRIVER MS: the game in the background through SDL's DRIVER, flying for MS ms; returns
# once the trace's first block on disk shows it past its title and sounding.
fly() {
  SDL_AUDIODRIVER=$1 "$bin" --video=window --audio=on --trace="$1.txt" \
    --keys="wait:300 ENTER wait:$2 ESC" 2>"$1.err" &
  game=$!
  at_exit "kill -KILL $game"
  wait_for "$1: the game to fly" 20 trace_started "$1.txt"
}
# recorded_flight DRIVER KEYS: the game in the background through SDL's DRIVER playing KEYS
# (trace DRIVER.txt), the sink's monitor recorded to rec-DRIVER.
recorded_flight() {
  start_recording "rec-$1"
  SDL_AUDIODRIVER=$1 "$bin" --video=window --audio=on --volume=50 --trace="$1.txt" \
    --keys="$2" 2>"$1.err" &
  game=$!
  at_exit "kill -KILL $game"
}
# The game's stream on the server (PipeWire's PulseAudio server lists its own clients' too).
game_stream() { pactl list sink-inputs 2>/dev/null | grep -Eq 'application.name = "Whirlbeak"|application.process.binary = "whirlbeak"'; }
# sound_back WHAT ERR SINCE_NS: the stream is back on the server and the line said, within 1 s
# (the figure is printed; failed beyond 1.5 s, for a busy machine).
sound_back() {
  wait_for "$1: the game's stream again" 20 game_stream
  local ms=$((($(date +%s%N) - $3) / 1000000))
  echo "$1: the sound back $ms ms after the server answered"
  wait_for "$1: the line saying so" 5 grep -qx 'whirlbeak: sound is back: a sound device answers again' "$2"
  ((ms <= 1500)) || fail "$1: the sound came back $ms ms after the server answered"
}
case $case_name in
native) export SDL_AUDIODRIVER=pulseaudio ;;
pipewire) unset SDL_AUDIODRIVER ;;  # the default picks SDL's PipeWire driver
pipewire_pulse) export SDL_AUDIODRIVER=pulseaudio ;;
alsa)
  alsa_through_pulse
  export SDL_AUDIODRIVER=alsa
  ;;
lost)
  alsa_through_pulse
  for driver in pulseaudio alsa; do
    [[ $driver == alsa ]] && start_pulse
    fly "$driver" 4000
    kill_at=$(tail -n 1 "$(compgen -G "$driver.txt.??????" | head -n 1)" | cut -d' ' -f1)
    kill "$pulse_pid"
    wait "$pulse_pid"
    reap "$game" 30
    ((status == 0)) || fail "$driver: the game ended with status $status: $(cat "$driver.err")"
    grep -qx 'whirlbeak: warning: the sound device was lost; going on silently' "$driver.err" ||
      fail "$driver: no warning of the lost device: $(cat "$driver.err")"
    [[ $(tail -n 1 "$driver.txt" | cut -d' ' -f2-) == "end esc" ]] ||
      fail "$driver: the run did not reach its ESC: $(tail -n 2 "$driver.txt")"
    # The longest overshoot of a pause in the 1.5 s from the kill: tens of ms if the device's
    # closing held the loop up; a busy machine gives a few.
    worst=$(awk -v from="$kill_at" '
      $2 == "delay" && $1 >= from - 50 && $1 <= from + 1500 { start = $1; len = $3; next }
      start != "" { over = $1 - start - len; if (over > worst) worst = over; start = "" }
      END { printf "%.1f", worst }' "$driver.txt")
    echo "$driver: the longest pause overshoot after the server died: $worst ms"
    awk -v w="$worst" 'BEGIN { exit !(w < 15) }' || fail "$driver: a pause overshot by $worst ms"
  done
  echo "PASS: $case_name"
  exit 0
  ;;
restart)
  # Killed 1 s into the flight and started again 1 s later: one line each way, the sound back
  # within a second, the run whole.
  for driver in pipewire pulseaudio alsa; do
    if [[ $driver == pipewire ]]; then start_pipewire; else start_pulse; fi
    [[ $driver == alsa ]] && alsa_through_pulse
    fly "$driver" 9000
    wait_for "$driver: the game's stream" 20 game_stream
    sleep 1
    if [[ $driver == pipewire ]]; then stop_pipewire; else kill "$pulse_pid" && wait "$pulse_pid"; fi
    wait_for "$driver: the word of the lost device" 10 grep -qx \
      'whirlbeak: warning: the sound device was lost; going on silently' "$driver.err"
    sleep 1
    if [[ $driver == pipewire ]]; then start_pipewire; else start_pulse; fi
    sound_back "$driver" "$driver.err" "$(date +%s%N)"
    reap "$game" 30
    ((status == 0)) || fail "$driver: the game ended with status $status: $(cat "$driver.err")"
    # (SDL's ALSA driver prints its own line as the server goes, from its sound thread.)
    [[ $(grep -vx 'ALSA write failed (unrecoverable): .*' "$driver.err" | wc -l) == 2 ]] ||
      fail "$driver: want two lines, got: $(cat "$driver.err")"
    [[ $(tail -n 1 "$driver.txt" | cut -d' ' -f2-) == "end esc" ]] ||
      fail "$driver: the run did not reach its ESC: $(tail -n 2 "$driver.txt")"
    if [[ $driver == pipewire ]]; then stop_pipewire; else kill "$pulse_pid" && wait "$pulse_pid"; fi
  done
  echo "PASS: $case_name"
  exit 0
  ;;
late)
  # No server at the start: one warning, then the server that starts 2 s later is taken.
  start_pipewire
  stop_pipewire
  unset SDL_AUDIODRIVER
  "$bin" --video=window --audio=auto --trace=late.txt --keys="wait:300 ENTER wait:6000 ESC" \
    2>late.err &
  game=$!
  at_exit "kill -KILL $game"
  wait_for "the warning of the missing device" 20 grep -q \
    '^whirlbeak: warning: no sound device: .*; playing silently$' late.err
  sleep 2
  start_pipewire
  sound_back pipewire late.err "$(date +%s%N)"
  reap "$game" 30
  ((status == 0)) || fail "the game ended with status $status: $(cat late.err)"
  [[ $(wc -l <late.err) == 2 ]] || fail "want two lines, got: $(cat late.err)"
  echo "PASS: $case_name"
  exit 0
  ;;
silence)
  # A second of silence closes the stream (it costs the server's cycles and our callbacks
  # however quiet it is), on the title card and on the help page; the next tone opens a new one
  # in time for its first edge: each flight's edges line up with the trace, the second one's
  # close to the latency of the first one's. The game's stream is watched on the server. (Only
  # PipeWire's stream is closed: a new one on PulseAudio's null sink plays its first tone off.)
  no_stream() { ! game_stream; }
  keys="wait:3500 ENTER wait:3000 F1 wait:3500 TAB wait:3000 ESC"
  driver=pipewire
  start_pipewire
  recorded_flight "$driver" "$keys"
  wait_for "$driver: the game's stream" 20 game_stream
  wait_for "$driver: the stream closed on the title card" 3 no_stream
  wait_for "$driver: a stream for the flight" 10 game_stream
  wait_for "$driver: the stream closed on the help page" 10 no_stream
  wait_for "$driver: a stream for the flight after the help page" 10 game_stream
  reap "$game" 60
  stop_recording
  ((status == 0)) || fail "$driver: the game ended with status $status: $(cat "$driver.err")"
  [[ ! -s $driver.err ]] || fail "$driver: the game complained: $(cat "$driver.err")"
  awk '$2 == "key" && $3 == 59 { help = 1 } help && $2 == "sound" { tone = 1 } END { exit !tone }' \
    "$driver.txt" ||
    fail "$driver: no tone after the help page: $(tail -n 5 "$driver.txt")"
  # A stream that opened later than its margin plays its flight up to 8 ms further behind (a
  # busy machine); one that lost the start of its first tone, or stayed closed, misses whole
  # edges of it, 12.5 ms apart.
  echo -n "$driver: "
  edges --max-median 10 --max-p95 10 --min-matched 0.9 -- \
    --events "$driver.txt" --rec "rec-$driver.raw" --log "rec-$driver.log" ||
    fail "$driver: the speaker's edges are off"
  stop_pipewire
  echo "PASS: $case_name"
  exit 0
  ;;
underrun)
  # The game stopped three times in flight, so that the device runs dry: through ALSA, and
  # through PipeWire's driver, whose stream then plays behind. No complaint on the
  # screen, and the edges back in place soon after each stall: the clock follows the stream
  # that fell behind within some 50 ms (200 allowed, for a busy machine) where it took half a
  # second.
  for driver in alsa pipewire; do
    if [[ $driver == pipewire ]]; then
      start_pipewire
    else
      start_pulse
      alsa_through_pulse
    fi
    recorded_flight "$driver" "wait:300 ENTER wait:12000 ESC"
    wait_for "$driver: the game to fly" 20 trace_started "$driver.txt"
    sleep 0.5
    longest=0
    for _ in 1 2 3; do
      from=$(date +%s%N)
      kill -STOP "$game"
      sleep 0.3
      kill -CONT "$game"
      stalled=$((($(date +%s%N) - from) / 1000000))
      ((stalled > longest)) && longest=$stalled
      sleep 0.8
    done
    reap "$game" 30
    stop_recording
    ((status == 0)) || fail "$driver: the game ended with status $status: $(cat "$driver.err")"
    [[ ! -s $driver.err ]] || fail "$driver: the underruns reached standard error: $(cat "$driver.err")"
    # Each stall is a hole in the flight's trace.
    holes=$(awk '$2 == "sound" { flying = 1 } flying && $1 - last >= 250 { n++ } { last = $1 }
      END { print n + 0 }' "$driver.txt")
    ((holes == 3)) || fail "$driver: $holes stalls in flight, not 3: $(awk '{ print $1 }' "$driver.txt" | tail -n 1)"
    # Out of place: the edges the stall itself swallowed, and those before the clock followed.
    echo -n "$driver (longest stall $longest ms): "
    edges --max-median 2.5 --min-matched 0.6 --max-out $((longest + 200)) -- \
      --events "$driver.txt" --rec "rec-$driver.raw" --log "rec-$driver.log" ||
      fail "$driver: the edges are off after the stalls"
    if [[ $driver == pipewire ]]; then stop_pipewire; else kill "$pulse_pid" && wait "$pulse_pid"; fi
  done
  echo "PASS: $case_name"
  exit 0
  ;;
*) fail "unknown case $case_name" ;;
esac

keys="wait:300 ENTER wait:2500 $(printf 'DOWN %.0s' $(seq 11)) wait:4000 UP wait:2500 ESC"
start_recording rec
"$bin" --video=window --audio=on --volume=50 --trace=trace.txt --keys="$keys" >game.out 2>game.err &
game=$!
at_exit "kill -KILL $game"
if [[ $case_name == pipewire* ]]; then
  # Which way the stream came: PipeWire's PulseAudio server marks the streams it carries.
  stream() { pactl list sink-inputs | grep -q 'application.name = "Whirlbeak"'; }
  wait_for "the game's stream" 20 stream
  api=$(pactl list sink-inputs | grep -c 'client.api = "pipewire-pulse"')
  want=0
  [[ $case_name == pipewire_pulse ]] && want=1
  ((api == want)) || fail "the stream went the wrong way: $(pactl list sink-inputs)"
fi
reap "$game" 60
stop_recording
((status == 0)) || fail "the game ended with status $status: $(cat game.err)"
[[ ! -s game.err ]] || fail "the game complained: $(cat game.err)"
edges --max-median 2.5 --min-matched 0.9 -- --events trace.txt --rec rec.raw --log rec.log ||
  fail "the speaker's edges are off"
echo "PASS: $case_name"
