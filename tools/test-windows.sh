#!/usr/bin/env bash
# The Windows build (tools/build-windows.sh OUT) tested under wine, in its own prefix with a
# wineserver of its own (ended by its pid) and an Xvfb display of its own: the unit and headless
# game suites through CTest's cross-compiling emulator, then tests/windows/e2e.sh against the
# Linux build LINUX_WHIRLBEAK (whose build folder also gives the window tests' xclose).
#   tools/test-windows.sh OUT LINUX_WHIRLBEAK [JOBS]
set -u
out=$(cd "$1" && pwd) linux=$(realpath "$2") jobs=${3:-$(nproc)}
src=$(cd "$(dirname "$0")/.." && pwd)
prefix=$out/wine tree=$out/wine/drive_c/build
work=$out/session
source "$src/tests/lib/x11.sh"
fresh_workdir
t0=$SECONDS

# The display first: wine's desktop process, started with the server's first program, keeps the
# display it found then for every window of the session.
start_xvfb 1600x1200x24
# One wineserver for every program of the run (each would otherwise start and end its own).
WINEPREFIX=$prefix /usr/lib/wine/wineserver -f -p &
server=$!
# At the end the prefix's programs (its services, a game left running) go with it.
at_exit "WINEPREFIX='$prefix' /usr/lib/wine/wineserver -k; kill $server; wait $server"
# Its services started now, with nothing of ours open: they would keep the first test's output
# pipe, and CTest would wait for them.
"$prefix/run" wineboot </dev/null >/dev/null 2>&1

ctest --test-dir "$tree" -j "$jobs" --output-on-failure >"$out/ctest.log" 2>&1
ctest_status=$?
tail -n 4 "$out/ctest.log"
[[ $ctest_status -eq 0 ]] || fail "the Windows build's suites failed under wine ($out/ctest.log)"
bash "$src/tests/windows/e2e.sh" "$prefix" "$tree/whirlbeak.exe" "$linux" \
  "$(dirname "$linux")/tests/window_xclose" "$out/e2e" || exit 1
echo "the Windows build's tests under wine took $((SECONDS - t0)) s"
