# A private PulseAudio server for the sound tests and benchmarks (sourced; sources common.sh): a
# null sink recorded from its monitor, reached through a socket in a runtime folder of its own
# (runtime_dir, linked from $work/run). Nothing of the user's is touched: HOME, XDG_RUNTIME_DIR
# and PulseAudio's folders point into the work folder and that one, and every process started
# here is ended by its pid.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# start_pulse: the server with the sink "whirl" (48 kHz mono) as the default; skips (77) only
# when the server cannot start here.
start_pulse() {
  need pulseaudio parec pactl
  runtime_dir run
  export HOME=$work/home XDG_RUNTIME_DIR=$runtime
  export PULSE_RUNTIME_PATH=$runtime/pulse PULSE_STATE_PATH=$work/pulse-state
  export PULSE_SERVER=unix:$runtime/native PULSE_CLIENTCONFIG=$work/client.conf
  unset PULSE_SINK PULSE_SOURCE PULSE_COOKIE
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  chmod 700 "$XDG_RUNTIME_DIR"
  echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
  cat >"$work/server.pa" <<PA
load-module module-null-sink sink_name=whirl rate=48000 channels=1 format=s16le
load-module module-native-protocol-unix socket=$runtime/native auth-anonymous=1
set-default-sink whirl
PA
  pulseaudio -n -F "$work/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --disable-shm=yes --log-level="${pulse_log_level:-info}" --log-time=yes --log-target="file:$work/pulse.log" >"$work/pulse.out" 2>&1 &
  pulse_pid=$!
  at_exit "kill $pulse_pid; wait $pulse_pid"
  within 10 pulse_up || skip "pulseaudio did not answer within 10 s: $(tail -n 3 "$work/pulse.log")"
}
pulse_up() {
  pactl info >/dev/null 2>&1 && return 0
  running "$pulse_pid" || skip "pulseaudio cannot start: $(tail -n 3 "$work/pulse.out" "$work/pulse.log")"
  return 1
}

# alsa_through_pulse: ALSA's default device is the pulse plugin (libasound2-plugins).
alsa_through_pulse() {
  [[ -e /usr/share/alsa/alsa.conf.d/pulse.conf ]] ||
    fail "ALSA's pulse plugin is not installed (libasound2-plugins; tools/install-deps.sh test)"
  printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$HOME/.asoundrc"
}

# start_recording NAME: the sink's monitor to NAME.raw (arrival times in NAME.log); returns once
# 0.3 s have been recorded, as the first data of an idle sink's monitor can take seconds.
start_recording() {
  python3 "$lib_dir/pulse_record.py" whirl.monitor "$work/$1.raw" "$work/$1.log" 2>"$work/$1.err" &
  rec_pid=$!
  at_exit "kill $rec_pid; wait $rec_pid"
  recorded_enough() { [[ -s $work/$1.raw && $(stat -c %s "$work/$1.raw") -ge 28800 ]]; }
  wait_for "0.3 s of recorded sound" 20 recorded_enough "$1"
}
stop_recording() {
  kill -TERM "$rec_pid"
  wait "$rec_pid"
}
