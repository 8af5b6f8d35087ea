#!/usr/bin/env bash
# The sources' style.
#   tools/style.sh format            every tracked C and C++ file as .clang-format lays it out
#                                    (clang-format -i FILE... lays them out)
#   tools/style.sh tidy BUILD JOBS   clang-tidy's checks of .clang-tidy on the program's sources
#                                    (game/, chopper/, clouds/, guy/, platform/), by BUILD's
#                                    compile commands; any finding fails
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
format)
  git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
  echo "format: every file as .clang-format lays it out"
  ;;
tidy)
  build=${2:?usage: tools/style.sh tidy BUILD JOBS}
  jobs=${3:-6}
  [[ -f $build/compile_commands.json ]] || { echo "tidy: no $build/compile_commands.json" >&2; exit 1; }
  log=$build/clang-tidy.log
  if ! run-clang-tidy -p "$build" -j "$jobs" -quiet "$PWD/(game|chopper|clouds|guy|platform)/" \
      >"$log" 2>&1; then
    grep -E "(warning|error):" "$log" | sort -u >&2 || cat "$log" >&2
    echo "tidy: clang-tidy's findings above (all of it in $log)" >&2
    exit 1
  fi
  echo "tidy: no findings"
  ;;
*)
  echo "usage: tools/style.sh format | tidy BUILD JOBS" >&2
  exit 2
  ;;
esac
