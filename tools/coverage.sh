#!/usr/bin/env bash
# Source coverage (clang) of the program's own code over the whole suite, every process of the
# game counted: the tests' programs and every whirlbeak the end-to-end scripts start, including
# runs that end by _Exit or a signal (continuous profile mode). Run by hand, not by CI:
#   tools/coverage.sh            prints the table per file and the totals
#   COV_HTML=1 tools/coverage.sh also writes an annotated copy of the sources to BUILD/coverage/
# BUILD is build-cov (COV_BUILD to change it); JOBS the ctest parallelism (default 6).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${COV_BUILD:-build-cov}
jobs=${JOBS:-6}
llvm=${LLVM_SUFFIX:--14}
mkdir -p "$build"
build=$(cd "$build" && pwd)

clang$llvm -O2 -c tests/support/coverage_name.c -o "$build/coverage_name.o"
# The programs to read the counters' map from: every executable and module target of the build,
# from CMake's file API (a build directory also keeps programs of targets since removed).
mkdir -p "$build/.cmake/api/v1/query"
touch "$build/.cmake/api/v1/query/codemodel-v2"
flags="-fprofile-instr-generate -fcoverage-mapping -mllvm -runtime-counter-relocation"
flags+=" -Wno-unused-command-line-argument"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang$llvm -DCMAKE_CXX_COMPILER=clang++$llvm \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate $build/coverage_name.o" \
  -DWHIRLBEAK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

profiles=$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
st=0
# Instrumented code that starts before the naming constructor (a preloaded test library) writes
# here; it is merged with the rest.
export LLVM_PROFILE_FILE="$profiles/early-%p%c.profraw"
(cd "$build" && WHIRLBEAK_COVERAGE_DIR=$profiles ctest -j "$jobs" --output-on-failure) || st=$?
((st == 0)) || echo "coverage: some tests failed under instrumentation (status $st); figures follow" >&2

llvm-profdata$llvm merge -sparse "$profiles"/*.profraw -o "$build/coverage.profdata"
objects=()
while IFS= read -r f; do
  objects+=(-object "$f")
done < <(python3 - "$build" <<'PY'
import glob, json, os, sys
build = sys.argv[1]
reply = os.path.join(build, ".cmake/api/v1/reply")
index = json.load(open(max(glob.glob(os.path.join(reply, "index-*.json")))))
model = next(r for r in index["objects"] if r["kind"] == "codemodel")
for config in json.load(open(os.path.join(reply, model["jsonFile"])))["configurations"]:
    for t in config["targets"]:
        target = json.load(open(os.path.join(reply, t["jsonFile"])))
        if target["type"] in ("EXECUTABLE", "MODULE_LIBRARY", "SHARED_LIBRARY"):
            for a in target.get("artifacts", []):
                print(os.path.join(build, a["path"]))
PY
)
# The figures are the program's own code. llvm-cov warns of "mismatched data" for inline
# functions that some programs never emit (no counters there): they count as not run.
ignore='(^|/)(tests|bench|fuzz|tools)/|^/usr/'
echo "coverage: $(ls "$profiles" | wc -l) processes' profiles"
llvm-cov$llvm report -instr-profile="$build/coverage.profdata" "${objects[@]}" \
  -ignore-filename-regex="$ignore"
if [[ -n ${COV_HTML:-} ]]; then
  llvm-cov$llvm show -format=html -output-dir="$build/coverage" -show-branches=count \
    -instr-profile="$build/coverage.profdata" "${objects[@]}" -ignore-filename-regex="$ignore"
  echo "coverage: $build/coverage/index.html"
fi
