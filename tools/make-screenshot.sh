#!/usr/bin/env bash
# Regenerates docs/screenshot.png for the README: a headless run flies up and to the right,
# drops a bomb and is shot while the bomb falls, with the four clouds in the sky. The picture
# (640 x 200) is scaled without smoothing to 1280 x 960, the 4:3 shape of the original screen.
# Also docs/flight.gif: eight seconds of the same flight, turning back left while the bomb
# falls, its burst on the ground, at the GIF's default 640 x 400.
#   tools/make-screenshot.sh [path/to/whirlbeak]     (default: build/whirlbeak)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/whirlbeak}
if [[ ! -x $bin ]]; then
  echo "make-screenshot: no binary at $bin; build first (make) or name it" >&2
  exit 1
fi
command -v convert >/dev/null || { echo "make-screenshot: needs imagemagick" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# ENTER leaves the title; three steps up, three to the right (facing right), ENTER drops the
# bomb in the 13th frame; the run ends about 20 frames later with the bomb halfway down.
"$bin" --video=headless --keys="ENTER UP UP UP RIGHT RIGHT RIGHT ENTER wait:3200" \
  --screenshot="$tmp/shot.png"
mkdir -p "$root/docs"
convert "$tmp/shot.png" -filter point -resize '1280x960!' -strip "$root/docs/screenshot.png"
echo "wrote $root/docs/screenshot.png"

"$bin" --video=headless --gif="$root/docs/flight.gif" \
  --keys="ENTER UP UP UP RIGHT RIGHT RIGHT ENTER wait:1500 LEFT LEFT LEFT LEFT LEFT LEFT LEFT
          LEFT wait:6500"
echo "wrote $root/docs/flight.gif"
