#!/usr/bin/env bash
# The soak: 24 hours of game time with random keys, headless. The peak of the program's memory
# once the first minute has passed must equal the peak at the end, and the same run under
# AddressSanitizer/LeakSanitizer must end with no leak. Needs build/ and build-asan/
# (tools/sanitize.sh makes the second).
#   tools/soak.sh [HOURS]
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-24}
build=${BUILD:-build}
san=${SAN_BUILD:-build-asan}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 tools/soak_keys.py $((hours * 3600)) 7 >"$dir/keys"

/usr/bin/time -f "soak: %e s wall, %M kB peak resident" \
  "$build/tests/whirlbeak_soak" --video=headless --keys-file="$dir/keys"

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
  "$san/whirlbeak" --video=headless --keys-file="$dir/keys" --trace="$dir/trace" \
  --screenshot="$dir/end.png" 2>"$dir/err"
if [[ -s "$dir/err" ]]; then
  cat "$dir/err"
  exit 1
fi
tail -n 1 "$dir/trace" | grep -q ' end esc$'
echo "soak: ${hours} h of game time under LeakSanitizer: no leak, $(wc -l <"$dir/trace") trace lines"
