# The reliability scripts' checks of a run's captures (sourced; sources the shared common.sh).
source "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"
reliability_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# captures_ok REASON NAME: NAME.png, NAME.wav and NAME.txt (trace) are whole, agree, and the
# trace ends with `end REASON`.
captures_ok() {
  python3 "$reliability_dir/check_captures.py" --png "$2.png" --wav "$2.wav" --trace "$2.txt" \
    --reason "$1" || fail "captures of '$2' are not whole and valid"
}
capture_args() { echo "--screenshot=$1.png --wav=$1.wav --trace=$1.txt"; }
