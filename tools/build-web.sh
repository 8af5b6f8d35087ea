#!/usr/bin/env bash
# Builds the browser page with Debian's emscripten in DIR (default build-web) into DIR/page:
# index.html, index.js, index.wasm, worklet.js, the font, the web app manifest with its icons and
# the service worker sw.js, each beside its .gz and .br for hosts that serve those, a folder that
# holds nothing else, for any static web server.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-build-web}
jobs=${JOBS:-6}
if ! command -v emcmake >/dev/null; then
  echo "build-web: emscripten is not installed (tools/install-deps.sh web installs it)" >&2
  exit 77
fi
# emcc's JavaScript tools need Debian's node modules (acorn) when another node is first on PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [[ ! -f "$out/CMakeCache.txt" ]]; then
  emcmake cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=MinSizeRel \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" >/dev/null
fi
cmake --build "$out" -j "$jobs"
# Each file compressed beside it, for a host that serves what the browser accepts.
if ! command -v brotli >/dev/null; then
  echo "build-web: brotli is not installed (tools/install-deps.sh web installs it)" >&2
  exit 77
fi
for f in "$out"/page/*; do
  case $f in *.gz | *.br) continue ;; esac
  [[ -f $f.gz && $f.gz -nt $f ]] || gzip -9 -n -k -f "$f"
  [[ -f $f.br && $f.br -nt $f ]] || brotli -q 11 -f -k "$f"
done
