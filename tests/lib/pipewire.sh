# A private PipeWire session for the sound tests (sourced; `work` set): the PipeWire server,
# WirePlumber on a D-Bus session bus of its own, and PipeWire's PulseAudio server, with a null
# sink "whirl" (48 kHz mono) as the default, recorded from its monitor as on PulseAudio. Nothing
# of the user's is touched: HOME and the XDG folders point into the work folder, XDG_RUNTIME_DIR
# into a short folder of its own (runtime_dir), and every process started here is ended by its
# pid (at exit, when the caller has at_exit, or by stop_pipewire).
#
#   start_pipewire: the session; skips (77) only when its packages are not installed, fails when
#     they are and it cannot start. Sets PULSE_SERVER (PipeWire's PulseAudio server),
#     DBUS_SESSION_BUS_ADDRESS and pipewire_pids.
#   stop_pipewire: ends them, the last started first.
#   pipewire_xruns: the cycles in which a stream did not deliver in time (underruns), by the
#     server's own log; needs pipewire_debug=3 (its info level) when the session starts.

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

pipewire_pids=()
# _pw_start LOG PROGRAM ARGS...: in the background, its pid kept.
_pw_start() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  pipewire_pids+=($!)
}
_pw_wait() {  # _pw_wait WHAT COMMAND...: up to 10 s, while every process lives
  local _ p
  for _ in $(seq 200); do
    "${@:2}" && return 0
    for p in "${pipewire_pids[@]}"; do
      kill -0 "$p" 2>/dev/null || fail "$1: a PipeWire process ended: $(tail -n 3 "$work"/pw-*.log)"
    done
    sleep 0.05
  done
  fail "timed out waiting for $1: $(tail -n 3 "$work"/pw-*.log)"
}

start_pipewire() {
  local tool
  for tool in pipewire wireplumber pipewire-pulse dbus-daemon pw-top pactl parec; do
    command -v "$tool" >/dev/null ||
      skip "$tool is not installed (pipewire, pipewire-bin, wireplumber, pipewire-pulse, dbus-daemon, pulseaudio-utils; tools/install-deps.sh test)"
  done
  # The sockets (PipeWire's, its PulseAudio server's, the bus) in a short folder of their own.
  runtime_dir run
  export HOME=$work/home XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$work/config
  export XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data
  export PULSE_SERVER=unix:$runtime/pulse/native PULSE_CLIENTCONFIG=$work/client.conf
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
  unset PULSE_SINK PULSE_SOURCE PULSE_COOKIE PULSE_RUNTIME_PATH PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
  at_exit stop_pipewire
  _pw_start "$work/pw-dbus.log" dbus-daemon --session --nofork --nopidfile --nosyslog \
    --address="$DBUS_SESSION_BUS_ADDRESS"
  _pw_wait "the session bus" test -S "$runtime/bus"
  _pw_start "$work/pw-server.log" env PIPEWIRE_DEBUG="${pipewire_debug:-2}" pipewire
  _pw_wait "the PipeWire server" test -S "$runtime/pipewire-0"
  _pw_start "$work/pw-wireplumber.log" wireplumber
  _pw_start "$work/pw-pulse.log" env PIPEWIRE_DEBUG="${pipewire_debug:-2}" pipewire-pulse
  _pw_wait "PipeWire's PulseAudio server" eval 'pactl info >/dev/null 2>&1'
  pactl load-module module-null-sink sink_name=whirl rate=48000 channels=1 format=s16le \
    >/dev/null || fail "cannot make the null sink: $(tail -n 3 "$work/pw-pulse.log")"
  _pw_wait "the null sink" eval 'pactl set-default-sink whirl 2>/dev/null'
}

stop_pipewire() {
  local i
  for ((i = ${#pipewire_pids[@]} - 1; i >= 0; i--)); do
    kill "${pipewire_pids[i]}" 2>/dev/null
    wait "${pipewire_pids[i]}" 2>/dev/null
  done
  pipewire_pids=()
}

pipewire_xruns() {
  # At the info level (pipewire_debug=3 when starting) the server logs each cycle a stream came
  # too late for, once for each node it held up; counted once a cycle.
  grep -o 'client too slow! rate:[0-9/]* pos:[0-9]*' "$work/pw-server.log" | sort -u | wc -l
}
