#!/usr/bin/env bash
# Source coverage (clang) of the program's own code over the whole suite, every process of the
# game counted: the tests' programs and every whirlbeak the end-to-end scripts start, including
# runs that end by _Exit or a signal (continuous profile mode). Run by hand, not by CI:
#   tools/coverage.sh            prints the table per file, then lines and branches per folder
#   COV_HTML=1 tools/coverage.sh also writes an annotated copy of the sources to BUILD/coverage/
# BUILD is build-cov (COV_BUILD to change it); JOBS the ctest parallelism (default 6).
# A run under a file size limit counts into a profile its program made before the suite
# (tests/support/coverage_name.c); a profile that cannot be read is named and left out, the others
# merged.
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

# The programs to read the counters' map from, and those that make a profile for runs under a file
# size limit (tests/support/coverage_name.c).
programs=()
objects=()
while read -r kind f; do
  objects+=(-object "$f")
  [[ $kind == EXECUTABLE ]] && programs+=("$f")
done < <(python3 - "$build" <<'PY'
import glob, json, os, sys
build = sys.argv[1]
reply = os.path.join(build, ".cmake/api/v1/reply")
index = json.load(open(max(glob.glob(os.path.join(reply, "index-*.json")), key=os.path.getmtime)))
model = next(r for r in index["objects"] if r["kind"] == "codemodel")
for config in json.load(open(os.path.join(reply, model["jsonFile"])))["configurations"]:
    for t in config["targets"]:
        target = json.load(open(os.path.join(reply, t["jsonFile"])))
        if target["type"] in ("EXECUTABLE", "MODULE_LIBRARY", "SHARED_LIBRARY"):
            for a in target.get("artifacts", []):
                print(target["type"], os.path.join(build, a["path"]))
PY
)

profiles=$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
for p in "${programs[@]}"; do
  WHIRLBEAK_COVERAGE_DIR=$profiles WHIRLBEAK_COVERAGE_SEED=1 timeout 10 "$p" </dev/null \
    >/dev/null 2>&1 ||
    echo "coverage: $p made no profile for runs under a file size limit" >&2
done
st=0
# Instrumented code that starts before the naming constructor (a preloaded test library) writes
# here; it is merged with the rest.
export LLVM_PROFILE_FILE="$profiles/early-%p%c.profraw"
(cd "$build" && WHIRLBEAK_COVERAGE_DIR=$profiles ctest -j "$jobs" --output-on-failure) || st=$?
((st == 0)) || echo "coverage: some tests failed under instrumentation (status $st); figures follow" >&2

# A profile that cannot be read (its process killed while the runtime wrote it) is named and left
# out; the others are merged.
find "$profiles" -name '*.profraw' -print0 |
  xargs -0 -r -n 1 -P "$jobs" sh -c \
    'if "$0" show "$1" >/dev/null 2>"$1.err"; then echo "$1"; rm -f "$1.err"; fi' \
    "llvm-profdata$llvm" >"$build/profiles.txt"
while IFS= read -r e; do
  echo "coverage: left out $(tail -n 1 "$e" | sed 's/^error: //')" >&2
done < <(find "$profiles" -name '*.profraw.err')
for u in "$profiles"/uncounted-*; do
  [[ -e $u ]] || continue
  u=${u##*/uncounted-}
  echo "coverage: not counted: a run of ${u#*-} under a file size limit (pid ${u%%-*})" >&2
done
echo "coverage: $(wc -l <"$build/profiles.txt") processes' profiles"
llvm-profdata$llvm merge -sparse --failure-mode=all --input-files="$build/profiles.txt" \
  -o "$build/coverage.profdata"

# The figures are the program's own code (dist/'s icon drawers run only at build time, as
# tools/ does). llvm-cov warns of "mismatched data" for inline
# functions that some programs never emit (no counters there): they count as not run.
ignore='(^|/)(tests|bench|fuzz|tools|dist)/|^/usr/'
llvm-cov$llvm report -instr-profile="$build/coverage.profdata" "${objects[@]}" \
  -ignore-filename-regex="$ignore"
llvm-cov$llvm export -summary-only -instr-profile="$build/coverage.profdata" "${objects[@]}" \
  -ignore-filename-regex="$ignore" >"$build/coverage.json"
# Lines and branches per folder of the sources, each folder with those below it.
python3 - "$build/coverage.json" "$PWD" <<'PY'
import json, os, sys
from collections import defaultdict

files = json.load(open(sys.argv[1]))["data"][0]["files"]
root = sys.argv[2].rstrip("/") + "/"
tree = defaultdict(lambda: [0, 0, 0, 0])  # lines covered, lines, branches covered, branches
own = defaultdict(lambda: [0, 0, 0, 0])
for f in files:
    name = f["filename"]
    folder = os.path.dirname(name[len(root):] if name.startswith(root) else name) or "."
    s = f["summary"]
    counts = [s["lines"]["covered"], s["lines"]["count"],
              s["branches"]["covered"], s["branches"]["count"]]
    own[folder] = [a + b for a, b in zip(own[folder], counts)]
    parts = folder.split("/")
    for key in ["(all)"] + ["/".join(parts[:i]) for i in range(1, len(parts) + 1)]:
        tree[key] = [a + b for a, b in zip(tree[key], counts)]


def row(label, c):
    def pct(got, of):
        return f"{100 * got / of:6.2f}% {of - got:5d} missed" if of else "     -            "
    print(f"{label:34s} {pct(c[0], c[1])} of {c[1]:6d}   {pct(c[2], c[3])} of {c[3]:6d}")


print(f"{'folder':35s} {'lines':33s} branches")
for folder in sorted(k for k in tree if k != "(all)"):
    depth = folder.count("/")
    label = "  " * depth + folder
    row(label, tree[folder])
    if folder in own and own[folder] != tree[folder]:
        row("  " * (depth + 1) + folder + "/*", own[folder])
row("(all)", tree["(all)"])
PY
if [[ -n ${COV_HTML:-} ]]; then
  llvm-cov$llvm show -format=html -output-dir="$build/coverage" -show-branches=count \
    -instr-profile="$build/coverage.profdata" "${objects[@]}" -ignore-filename-regex="$ignore"
  echo "coverage: $build/coverage/index.html"
fi
