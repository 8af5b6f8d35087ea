#!/usr/bin/env bash
# The Windows build, cross-compiled with Debian's mingw-w64: its libraries from Debian's source
# packages (tools/windows/deps.sh, cached in OUT/prefix), the tree in OUT/wine/drive_c/build (inside
# the wine prefix that runs the build's own programs: the icons' drawer, the tests), and
# OUT/whirlbeak-VERSION-win64.zip.
#   tools/build-windows.sh OUT [JOBS]
set -euo pipefail
out=${1:-build-windows} jobs=${2:-$(nproc)}
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

"$src/tools/windows/deps.sh" "$out/deps" "$out/prefix" "$jobs"
"$src/tools/windows/wine-prefix.sh" "$out/wine"
tree=$out/wine/drive_c/build
cmake -S "$src" -B "$tree" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$src/tools/windows/toolchain.cmake" -DWHIRLBEAK_WIN_PREFIX="$out/prefix" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$out/wine/run" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWHIRLBEAK_BENCH=OFF -DWHIRLBEAK_WIN_ZIP_DIR="$out" >/dev/null
cmake --build "$tree" -j "$jobs" -- --no-print-directory
