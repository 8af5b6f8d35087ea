#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer, runs the whole suite under them (but the tests of the terminal's crash handling,
# whose faults the sanitizer takes for its own and whose preloaded crasher it refuses), and plays one headless game to its ESC. Any
# sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SAN_BUILD:-build-asan}
cmake -S . -B "$build" -DWHIRLBEAK_SANITIZE=address,undefined -DWHIRLBEAK_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0
# (The sessions that burst every key of the table at the wall clock's pace are left to the plain
# build: this one reads a burst more slowly than they send it.)
(cd "$build" && ctest --output-on-failure -j "$(nproc)" -E 'sigsegv|crash-|tmux_signals|record_.*_every')

# One whole game: fly, bomb, help page, land and wait for the engine to stall, walk the pilot.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
keys="ENTER wait:500 LEFT RIGHT RIGHT UP ENTER wait:3000 F1 wait:200 text:x
      DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN wait:160000
      LEFT LEFT DOWN DOWN RIGHT wait:1000 ESC"
"$build/whirlbeak" --video=headless --keys="$keys" --trace="$dir/t" --wav="$dir/w.wav" \
  --screenshot="$dir/s.png" 2>"$dir/err"
if [[ -s "$dir/err" ]]; then
  cat "$dir/err"
  exit 1
fi
tail -n 1 "$dir/t" | grep -q ' end esc$'
echo "sanitizers: tests and one headless game ran with no report"
