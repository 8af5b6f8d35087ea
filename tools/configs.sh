#!/usr/bin/env bash
# The configurations a packager may pick (the window, the terminal, or both left out, the sound
# with them), and the whole tree built by clang (program, tests and benchmarks, every backend),
# each built with warnings as errors and run as far as the suite that needs neither backend: a
# build option or a compiler that no longer compiles the tree or warns, or a headless test that
# depends on a backend, fails here. The default build (make check) is GCC's.
#   configs.sh [JOBS]
set -euo pipefail
jobs=${1:-$(nproc)}
configs=(
  "window-off:-DWHIRLBEAK_WINDOW=OFF"
  "terminal-off:-DWHIRLBEAK_TERMINAL=OFF"
  "both-off:-DWHIRLBEAK_WINDOW=OFF -DWHIRLBEAK_TERMINAL=OFF -DWHIRLBEAK_SOUND=OFF"
  "clang:-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DWHIRLBEAK_BENCH=ON"
)
for c in "${configs[@]}"; do
  name=${c%%:*}
  read -ra flags <<<"${c#*:}"
  dir=build-configs/$name
  echo "== $name: ${flags[*]}"
  start=$SECONDS
  cmake -S . -B "$dir" -DWHIRLBEAK_BENCH=OFF -DCMAKE_C_FLAGS=-Werror -DCMAKE_CXX_FLAGS=-Werror \
    "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" >"$dir.log" 2>&1 || { tail -n 30 "$dir.log"; exit 1; }
  # The backends' own suites run in the full build; the browser's too.
  (cd "$dir" && ctest -j "$jobs" --output-on-failure -L '^unit$')
  echo "== $name: $((SECONDS - start)) s"
done
