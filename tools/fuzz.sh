#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer, warnings
# as errors; the terminal backend in, for its key decoding with the system's libtermkey) and runs
# each for SECONDS (default 60), all at once. The committed seed corpus is
# copied first, so a run never changes it; crashes are written to build-fuzz/artifacts/.
#   tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DWHIRLBEAK_FUZZ=ON -DWHIRLBEAK_SANITIZE=address,undefined \
  -DCMAKE_C_FLAGS=-Werror -DCMAKE_CXX_FLAGS=-Werror \
  -DWHIRLBEAK_TESTS=OFF -DWHIRLBEAK_BENCH=OFF -DWHIRLBEAK_WINDOW=OFF -DWHIRLBEAK_TERMINAL=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_graphics fuzz_inputs fuzz_game fuzz_terminal_keys
mkdir -p "$build/artifacts"
pids=()
targets=(graphics inputs game terminal_keys)
for t in "${targets[@]}"; do
  work="$build/corpus-$t"
  rm -rf "$work" && mkdir -p "$work" && cp fuzz/corpus/$t/* "$work"/
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" "$work" \
    >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -E '^stat::number_of_executed_units' "$build/fuzz-$t.log" | awk '{print $2}')
    echo "fuzz_$t: ${runs:-?} executions in ${seconds}s, no failure"
  else
    echo "fuzz_$t: FAILED (see $build/fuzz-$t.log)"
    tail -n 40 "$build/fuzz-$t.log"
    status=1
  fi
done
exit $status
