#!/usr/bin/env bash
# The share of one core the Windows build's window takes under wine during a flight, beside the
# Linux build's window, on one Xvfb display, same keys, same scale: utime + stime from
# /proc/PID/stat over SECONDS, ROUNDS rounds, the two builds taking turns (which goes first
# alternates). Under wine the game is one Linux process (wine's loader, the exe inside it);
# wineserver, which every wine call that waits or touches a window goes through, is counted
# apart and added; Xvfb's own share is given for both, as wine draws through it differently.
#   window_cpu.sh [--exe=WHIRLBEAK_EXE | --yardstick] WIN_BUILD LINUX_WHIRLBEAK [SCALE [SECONDS
#                 [ROUNDS]]]
#     WIN_BUILD: the Windows build's folder (tools/build-windows.sh OUT: its wine prefix, its exe)
#     --exe: another exe, run in that prefix (an older build, to compare)
#     --yardstick: in place of the game, bench/windows/yardstick.cpp built for both (an SDL
#       window of 1280 x 960 keeping the flight's pace and nothing else)
#     (SCALE 2, SECONDS 30, ROUNDS 3 unless given)
set -eu
exe= yardstick=
case ${1:-} in
--exe=*) exe=$(realpath "${1#--exe=}"); shift ;;
--yardstick) yardstick=1; shift ;;
esac
out=$(cd "$1" && pwd) linux=$(realpath "$2") scale=${3:-2} seconds=${4:-30} rounds=${5:-3}
prefix=$out/wine exe=${exe:-$out/wine/drive_c/build/whirlbeak.exe}
[[ -x $prefix/run && -f $exe ]] || { echo "no Windows build in $out (make windows)" >&2; exit 2; }
source "$(dirname "$0")/../../tests/lib/x11.sh"
work=$(mktemp -d)
at_exit "rm -rf '$work'"

start_xvfb 2600x2000x24
# A wineserver of the bench's own, ended by its pid, and the prefix's services started before
# anything is measured.
WINEPREFIX=$prefix /usr/lib/wine/wineserver -f -p &
server=$!
at_exit "WINEPREFIX='$prefix' /usr/lib/wine/wineserver -k; kill $server; wait $server"
"$prefix/run" wineboot </dev/null >/dev/null 2>&1
# The exe with its font, as a player unpacks it.
game=$prefix/drive_c/bench-window
rm -rf "$game" && mkdir -p "$game"
at_exit "rm -rf '$game'"
cp "$exe" "$game/whirlbeak.exe"
cp /usr/share/hershey-fonts/rowmant.jhf "$game/"

keys="wait:500 ENTER wait:1000 UP UP wait:$(((seconds + 5) * 1000)) ESC"
args=(--video=window --audio=off --scale="$scale" --keys="$keys")
if [[ -n $yardstick ]]; then
  src=$(dirname "$0")/yardstick.cpp
  g++ -std=c++20 -O2 "$src" $(pkg-config --cflags --libs sdl2) -o "$work/yardstick"
  x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static "$src" -o "$game/whirlbeak.exe" \
    $(PKG_CONFIG_LIBDIR=$out/prefix/lib/pkgconfig pkg-config --static --cflags --libs sdl2)
  linux=$work/yardstick args=($((seconds + 10)))
fi
hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# wine_others: the ticks of the prefix's other programs (explorer's desktop, services), by the
# prefix named in their environment.
wine_others() {
  local sum=0 p
  for p in $(pgrep -f '\.exe' || true); do
    [[ $p == "$1" ]] && continue
    tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -qx "WINEPREFIX=$prefix" || continue
    sum=$((sum + $(ticks "$p" 2>/dev/null || echo 0)))
  done
  echo "$sum"
}
pct() { awk -v t="$1" -v hz="$hz" -v w="$2" 'BEGIN { printf "%.2f", 100 * t / hz / w }'; }

# sample KIND: one flight of KIND (linux or wine); prints "game server others xvfb" shares.
sample() {
  local pid g0 g1 s0 s1 o0 o1 x0 x1 w0 w1
  if [[ $1 == linux ]]; then
    "$linux" "${args[@]}" &
  else
    (cd "$game" && exec "$prefix/run" 'C:\bench-window\whirlbeak.exe' "${args[@]}") &
  fi
  pid=$!
  game_window "$pid" || fail "no window from the $1 build"
  sleep 2.5  # the title card is gone and the helicopter flies
  g0=$(ticks "$pid") s0=$(ticks "$server") o0=$(wine_others "$pid") x0=$(ticks "$xvfb_pid")
  w0=$EPOCHREALTIME
  sleep "$seconds"
  g1=$(ticks "$pid") s1=$(ticks "$server") o1=$(wine_others "$pid") x1=$(ticks "$xvfb_pid")
  w1=$EPOCHREALTIME
  local wall
  wall=$(awk -v a="$w0" -v b="$w1" 'BEGIN { print b - a }')
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$(pct $((g1 - g0)) "$wall") $(pct $((s1 - s0)) "$wall") $(pct $((o1 - o0)) "$wall")" \
    "$(pct $((x1 - x0)) "$wall")"
}

# What the prefix costs with no game: wineserver also serves its other programs (the device
# drivers' host polls for devices).
s0=$(ticks "$server") o0=$(wine_others 0) w0=$EPOCHREALTIME
sleep "$seconds"
s1=$(ticks "$server") o1=$(wine_others 0) w1=$EPOCHREALTIME
wall=$(awk -v a="$w0" -v b="$w1" 'BEGIN { print b - a }')
idle_server=$(pct $((s1 - s0)) "$wall")
echo "scale $scale, $seconds s samples, $rounds rounds (% of a core)"
echo "wine with no game: wineserver $idle_server%, other wine $(pct $((o1 - o0)) "$wall")%"
printf '%-6s %-6s %8s %11s %12s %6s\n' round build game wineserver "other wine" Xvfb
results=()
for ((r = 1; r <= rounds; r++)); do
  order=(linux wine)
  ((r % 2 == 0)) && order=(wine linux)
  for kind in "${order[@]}"; do
    read -r g s o x < <(sample "$kind")
    [[ $kind == linux ]] && s=- o=-
    printf '%-6s %-6s %8s %11s %12s %6s\n' "$r" "$kind" "$g" "$s" "$o" "$x"
    results+=("$kind $g $s $o $x")
  done
done
printf '%s\n' "${results[@]}" | awk -v idle="$idle_server" '
  $1 == "linux" { lg += $2; lx += $5; nl++ }
  $1 == "wine" { wg += $2; ws += $3; wo += $4; wx += $5; nw++ }
  END {
    lg /= nl; lx /= nl; wg /= nw; ws /= nw; wo /= nw; wx /= nw
    printf "mean: linux %.2f%%; wine %.2f%% (+ wineserver %.2f%% = %.2f%%; other wine %.2f%%)\n",
           lg, wg, ws, wg + ws, wo
    printf "ratio wine/linux: %.2fx the exe alone, %.2fx with wineserver, %.2fx with its share" \
           " less its share with no game\n", wg / lg, (wg + ws) / lg, (wg + ws - idle) / lg
    printf "Xvfb: %.2f%% beside linux, %.2f%% beside wine\n", lx, wx
  }'
