#!/usr/bin/env bash
# The closing line of `make test`: the suite's count, after the sanitizer, soak and fuzz stages
# (each of which fails the run on its own when it finds anything).
set -euo pipefail
line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
failed=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
echo "tests: $((total - failed)) passed, $failed failed"
