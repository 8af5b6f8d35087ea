#!/usr/bin/env bash
# Makes the wine prefix the Windows build runs its programs in (PREFIX, once) with nothing of
# this machine reachable from it: its Z: drive (the whole Linux tree) removed, and no Mono or
# Gecko installed. Writes PREFIX/run, which runs a Windows program there:
#   PREFIX/run PROGRAM.exe [ARG]...
#   tools/windows/wine-prefix.sh PREFIX
set -euo pipefail
prefix=$1
wine=/usr/lib/wine/wine64
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
if [[ ! -f $prefix/system.reg ]]; then
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    "$wine" wineboot --init >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; exit 1; }
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -w
fi
rm -f "$prefix/dosdevices/z:"
cat >"$prefix/run" <<RUN
#!/bin/sh
# Runs a Windows program in the build's wine prefix (made by tools/windows/wine-prefix.sh).
WINEPREFIX='$prefix' WINEDEBUG=\${WINEDEBUG:--all} WINEDLLOVERRIDES='mscoree,mshtml=' exec $wine "\$@"
RUN
chmod +x "$prefix/run"
