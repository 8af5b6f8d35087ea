#!/usr/bin/env bash
# A WAV capture past RIFF's 4 GiB, one whole run (not in the suite: it writes 4.4 GB twice over).
# A headless flight of 46,000 s: into a file it must become RF64 with every sample (the ds64
# sizes, the sample count the trace's end gives, readable by sox where installed); into a pipe
# it must stream every sample past 4 GiB. Prints the times and the sizes.
#   bench/capture/wav_past_4gib.sh [WHIRLBEAK] [DIR]     (default build/whirlbeak, a temp dir)
set -euo pipefail
bin=$(realpath "${1:-build/whirlbeak}")
dir=${2:-$(mktemp -d)}
mkdir -p "$dir"
trap 'rm -f "$dir/long.wav" "$dir/long.trace"' EXIT
keys="ENTER wait:46000000 ESC"

start=$EPOCHREALTIME
"$bin" --video=headless --keys="$keys" --wav="$dir/long.wav" --trace="$dir/long.trace"
file_s=$(python3 -c "print($EPOCHREALTIME - $start)")

python3 - "$dir/long.wav" "$dir/long.trace" <<'PY'
import os, struct, sys
wav, trace = sys.argv[1:3]
size = os.path.getsize(wav)
with open(wav, "rb") as f:
    h = f.read(80)
    f.seek(size - 2 * 48000)
    last_second = f.read()
with open(trace, "rb") as f:
    f.seek(-200, 2)
    end_ms = int(f.read().splitlines()[-1].split()[0])
want = round(end_ms * 48)
riff, riff32, wave, ds64, ds_size, riff64, data64, frames, table = struct.unpack(
    "<4sI4s4sIQQQI", h[:48])
fmt, data, data32 = h[48:52], h[72:76], struct.unpack("<I", h[76:80])[0]
faults = []
if (riff, riff32, wave, ds64, ds_size, table) != (b"RF64", 0xFFFFFFFF, b"WAVE", b"ds64", 28, 0):
    faults.append(f"not an RF64 header: {h[:48]!r}")
if (fmt, data, data32) != (b"fmt ", b"data", 0xFFFFFFFF):
    faults.append(f"no fmt and data chunks where RF64 puts them: {h[48:80]!r}")
if riff64 != size - 8 or data64 != size - 80 or frames != want or data64 != 2 * want:
    faults.append(f"sizes: RF64 {riff64}, data {data64}, frames {frames}; file {size} bytes, "
                  f"{want} samples to the trace's end at {end_ms} ms")
if not any(last_second):
    faults.append("the last second is silent")
print(f"file: {size} bytes, {frames} samples ({frames / 48000:.0f} s), RF64")
if faults:
    print("FAIL: " + "; ".join(faults))
    sys.exit(1)
PY
if command -v soxi >/dev/null; then
  echo "soxi: $(soxi -s "$dir/long.wav") samples, $(soxi -d "$dir/long.wav")"
fi
rm -f "$dir/long.wav"

start=$EPOCHREALTIME
piped=$("$bin" --video=headless --keys="$keys" --wav=/dev/stdout | wc -c)
pipe_s=$(python3 -c "print($EPOCHREALTIME - $start)")
want=$((44 + 2 * $(python3 -c "print(round($(tail -n 1 "$dir/long.trace" | cut -d' ' -f1) * 48))")))
echo "pipe: $piped bytes, want $want"
((piped == want)) || { echo "FAIL: the pipe lost samples"; exit 1; }
printf 'time: %.1f s into the file (with the move to RF64), %.1f s into the pipe\n' "$file_s" "$pipe_s"
echo PASS
