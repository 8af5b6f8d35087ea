#!/usr/bin/env bash
# The configurations a packager may pick (the window, the terminal, or both left out, the sound
# with them), each built and run as far as the suite that needs neither: a build option that no
# longer compiles, or a headless test that depends on a backend, fails here.
#   configs.sh [JOBS]
set -euo pipefail
jobs=${1:-$(nproc)}
configs=(
  "window-off:-DWHIRLBEAK_WINDOW=OFF"
  "terminal-off:-DWHIRLBEAK_TERMINAL=OFF"
  "both-off:-DWHIRLBEAK_WINDOW=OFF -DWHIRLBEAK_TERMINAL=OFF -DWHIRLBEAK_SOUND=OFF"
)
for c in "${configs[@]}"; do
  name=${c%%:*}
  read -ra flags <<<"${c#*:}"
  dir=build-configs/$name
  echo "== $name: ${flags[*]}"
  cmake -S . -B "$dir" -DWHIRLBEAK_BENCH=OFF "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" >"$dir.log" 2>&1 || { tail -n 30 "$dir.log"; exit 1; }
  # The backends' own suites run in the full build; the browser's too.
  (cd "$dir" && ctest -j "$jobs" --output-on-failure -E 'window|terminal|tmux|pty|sound|record|^web')
done
