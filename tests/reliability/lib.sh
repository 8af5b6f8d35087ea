# Helpers shared by the reliability scripts (sourced). Each script sets `work` and `bin` first.
# Exit codes: 0 passed, 1 failed, 77 skipped (only when the machine cannot host the test).

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cleanups=()
on_exit() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" 2>/dev/null; done
}
trap on_exit EXIT
# Runs CMD (a string) when the script ends, the last added first.
at_exit() { cleanups+=("$1"); }

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*" >&2; exit 77; }

# wait_for DESCRIPTION SECONDS COMMAND...: polls COMMAND every 20 ms until it succeeds.
wait_for() {
  local what=$1 secs=$2
  shift 2
  local tries=$((secs * 50))
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.02
  done
  fail "timed out after ${secs}s waiting for $what"
}
running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! kill -0 "$1" 2>/dev/null; }
# The first line a run's trace keeps in its temporary file: stdio writes it in 4 KiB blocks, so
# a non-empty one shows the run is past its start-up (signal handlers installed) and playing.
trace_started() { compgen -G "$1.??????" >/dev/null && [[ -s $(compgen -G "$1.??????" | head -n 1) ]]; }

# reap PID SECONDS: waits for the background PID to end; its exit status goes to $status.
status=
reap() {
  wait_for "process $1 to end" "$2" not_running "$1"
  status=0
  wait "$1" || status=$?
}

# captures_ok REASON NAME: NAME.png, NAME.wav and NAME.txt (trace) are whole, agree, and the
# trace ends with `end REASON`.
captures_ok() {
  python3 "$here/check_captures.py" --png "$2.png" --wav "$2.wav" --trace "$2.txt" --reason "$1" ||
    fail "captures of '$2' are not whole and valid"
}
capture_args() { echo "--screenshot=$1.png --wav=$1.wav --trace=$1.txt"; }

last_event() { tail -n 1 "$1" | cut -d' ' -f2-; }

# small_tmpfs DIR SIZE: a tmpfs of SIZE at DIR, unmounted at the end; skips when not permitted.
small_tmpfs() {
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2" tmpfs "$1" 2>/dev/null || skip "cannot mount a tmpfs here"
  at_exit "umount -l '$1'"
}

# start_xvfb: an X server on a free display, DISPLAY set; skips when Xvfb cannot start.
start_xvfb() {
  command -v Xvfb >/dev/null || skip "Xvfb is not installed"
  # -noreset: the server would start afresh whenever its last client left, and refuse whoever
  # connects in that moment.
  Xvfb -displayfd 5 -screen 0 1600x1200x24 -nolisten tcp -noreset 5>"$work/display.txt" \
    2>"$work/xvfb.log" &
  local xvfb=$!
  at_exit "kill $xvfb; wait $xvfb"
  local _
  for _ in $(seq 200); do
    [[ -s $work/display.txt ]] && break
    running "$xvfb" || skip "Xvfb cannot start: $(tail -n 3 "$work/xvfb.log")"
    sleep 0.05
  done
  [[ -s $work/display.txt ]] || skip "Xvfb did not report a display"
  export DISPLAY=:$(head -n 1 "$work/display.txt")
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

fresh_workdir() {
  rm -rf "$work" && mkdir -p "$work" && cd "$work" || fail "cannot use $work"
}
