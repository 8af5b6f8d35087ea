# What every test and benchmark script shares (sourced; the server starts in x11.sh, tmux.sh and
# pulse.sh source it themselves). A script sets `work`, its own folder, before it calls anything
# that keeps files. Exit statuses: 0 passed, 1 failed, 77 skipped (only when the machine cannot
# host the test).
[[ -n ${whirlbeak_common_sh:-} ]] && return 0
whirlbeak_common_sh=1
lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

cleanups=()
on_exit() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" 2>/dev/null || true; done
}
trap on_exit EXIT
# at_exit CMD: runs CMD (a string, evaluated then) when the script ends, the last added first.
at_exit() { cleanups+=("$1"); }

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*" >&2; exit 77; }
# need TOOL...: fails when one is not installed (they all come with tools/install-deps.sh test).
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh test)"
  done
}

# Nothing sleeps a fixed time for a program: each step waits, with a timeout, for what it needs,
# so a slow or loaded machine only makes the run longer.
# within SECONDS COMMAND...: true once COMMAND succeeds, tried every 20 ms; false when SECONDS
# (whole ones) have passed.
within() {
  local now=${EPOCHREALTIME//[!0-9]/}
  local end=$((now + $1 * 1000000))
  shift
  until "$@"; do
    ((${EPOCHREALTIME//[!0-9]/} < end)) || return 1
    sleep 0.02
  done
}
# wait_for DESCRIPTION SECONDS COMMAND...: the same, failing at the timeout.
wait_for() {
  local what=$1 secs=$2
  shift 2
  within "$secs" "$@" || fail "timed out after ${secs}s waiting for $what"
}
running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! kill -0 "$1" 2>/dev/null; }

# reap PID SECONDS: waits for the background PID to end; its exit status goes to $status.
status=
reap() {
  wait_for "process $1 to end" "$2" not_running "$1"
  status=0
  wait "$1" || status=$?
}

# runtime_dir NAME: a private folder (0700) for sockets, in /tmp with a short name whatever the
# work folder's path (a socket's name holds at most 108 bytes), removed at the exit and linked
# from $work/NAME; its path in $runtime. Asked again, the same folder: a server started once
# more listens where the programs that knew the first one look.
runtime_dir() {
  if [[ -L $work/$1 && -d $work/$1 ]]; then
    runtime=$(readlink "$work/$1")
    return
  fi
  runtime=$(mktemp -d "/tmp/wb-$1-XXXXXX") || fail "cannot make a runtime folder"
  at_exit "rm -rf '$runtime'"
  ln -sfn "$runtime" "$work/$1"
}

fresh_workdir() {
  rm -rf "$work" && mkdir -p "$work" && cd "$work" || fail "cannot use $work"
}

# small_tmpfs DIR SIZE: a tmpfs of SIZE at DIR, unmounted at the end; skips when not permitted.
small_tmpfs() {
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2" tmpfs "$1" 2>/dev/null || skip "cannot mount a tmpfs here"
  at_exit "umount -l '$1'"
}

# --- the program's traces ---------------------------------------------------------------------
# The last event of a trace: `end esc`, `end signal`...
last_event() { tail -n 1 "$1" | cut -d' ' -f2-; }
# The first lines a run's trace keeps in its temporary file: stdio writes it in 4 KiB blocks, so
# a non-empty one shows the run is past its start-up (signal handlers installed) and playing.
trace_started() { compgen -G "$1.??????" >/dev/null && [[ -s $(compgen -G "$1.??????" | head -n 1) ]]; }
