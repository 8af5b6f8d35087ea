#!/usr/bin/env bash
# The Windows build's exe under wine against the Linux build: the same key scripts give the same
# PNG, GIF, WAV and trace, byte for byte; the files the Windows way (an existing capture replaced,
# files told apart by volume and index, names compared regardless of letter case, a Unicode name,
# "-" for standard output); the font found beside the exe; --video=terminal refused; and a window
# on Xvfb that takes keys, closes with whole captures and whose recording replays on Linux to the
# same last picture.
#   e2e.sh WINEPREFIX WHIRLBEAK_EXE LINUX_WHIRLBEAK XCLOSE WORKDIR
# WINEPREFIX is the build's (tools/windows/wine-prefix.sh: its run script, no Z: drive), its
# wineserver already running on DISPLAY (tools/test-windows.sh). Exit 0 passed, 1 failed.
set -u
prefix=$1 exe=$2 linux=$3 xclose=$4 work=$5
source "$(dirname "$0")/../lib/x11.sh"
fresh_workdir
need xdotool cmp
[[ -n ${DISPLAY:-} ]] || fail "no DISPLAY: the window part needs the X server wine was started on"

run=$prefix/run
# The game as a player unpacks it, in C:\game with its font; the runs in C:\e2e.
game=$prefix/drive_c/game win_dir=$prefix/drive_c/e2e
rm -rf "$game" "$win_dir" && mkdir -p "$game" "$win_dir" "$work/linux"
cp "$exe" "$game/whirlbeak.exe"
cp /usr/share/hershey-fonts/rowmant.jhf "$game/"
cp "$(dirname "$exe")/tests/ctrl_win.exe" "$prefix/drive_c/ctrl_win.exe"
at_exit "rm -rf '$game' '$win_dir' '$prefix/drive_c/nofont' '$prefix/drive_c/ctrl_win.exe'"
failures=0
bad() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# win ARG...: the exe in C:\e2e, its output in win.out and win.err there; its status in $status.
win() {
  (cd "$win_dir" && "$run" 'C:\game\whirlbeak.exe' "$@" >win.out 2>win.err)
  status=$?
}
lin() { (cd "$work/linux" && "$linux" "$@" >lin.out 2>lin.err); }

# --- the same captures as the Linux build -------------------------------------------------------
scripts=(
  "ENTER wait:2000 UP UP ENTER wait:3000 ESC"
  "wait:10 shot:title.png ENTER F1 wait:500 shot:help.png ENTER RIGHT RIGHT RIGHT ENTER wait:1500
   LEFT DOWN DOWN ENTER wait:4000 ESC"
  "ENTER text:hello wait:200 code:32 wait:800 UP UP UP wait:300 ENTER wait:100 ENTER wait:6000"
  "ENTER wait:500 RIGHT RIGHT UP ENTER wait:2500 LEFT LEFT LEFT LEFT DOWN wait:2000 ESC"
)
captures=(--video=headless --trace=t.txt --wav=s.wav --gif=g.gif --screenshot=end.png)
for i in "${!scripts[@]}"; do
  rm -f "$win_dir"/*.png "$work/linux"/*.png
  win "${captures[@]}" --keys="${scripts[i]}"
  [[ $status -eq 0 ]] || bad "script $i: status $status under wine: $(cat "$win_dir/win.err")"
  lin "${captures[@]}" --keys="${scripts[i]}" || bad "script $i: the Linux build failed"
  for f in t.txt s.wav g.gif end.png $(cd "$work/linux" && ls shot*.png title.png help.png \
    2>/dev/null); do
    cmp -s "$win_dir/$f" "$work/linux/$f" || bad "script $i: $f differs from the Linux build's"
  done
  # The title's stroked font came from beside the exe: no warning, the same pixels.
  [[ ! -s $win_dir/win.err ]] || bad "script $i: it said $(cat "$win_dir/win.err")"
done

# --- an existing capture replaced, no temporary file left ----------------------------------------
before=$(ls "$win_dir" | wc -l)
win "${captures[@]}" --keys="${scripts[0]}"
[[ $status -eq 0 ]] || bad "writing over existing captures: status $status: $(cat "$win_dir/win.err")"
lin "${captures[@]}" --keys="${scripts[0]}"
for f in t.txt s.wav g.gif end.png; do
  cmp -s "$win_dir/$f" "$work/linux/$f" || bad "the replaced $f is not the new run's"
done
[[ $(ls "$win_dir" | wc -l) -eq $before ]] || bad "temporary files were left: $(ls "$win_dir")"

# --- file identity ------------------------------------------------------------------------------
# Two existing files are two files (st_ino is 0 for both there) ...
win --video=headless --keys=ESC --screenshot=end.png --gif=g.gif
[[ $status -eq 0 ]] || bad "two existing files were taken for one: $(cat "$win_dir/win.err")"
# ... and names that differ in letter case are one, existing or not.
for pair in "end.png END.PNG" "new.png New.Png"; do
  set -- $pair
  win --video=headless --keys=ESC --screenshot="$1" --gif="$2"
  [[ $status -eq 2 ]] && grep -q "name the same file $2" "$win_dir/win.err" ||
    bad "$1 and $2 were not refused as one file (status $status): $(cat "$win_dir/win.err")"
done
[[ ! -e $win_dir/new.png && ! -e $win_dir/New.Png ]] || bad "a refused run wrote a capture"

# --- a Unicode name -----------------------------------------------------------------------------
win --video=headless --keys="${scripts[0]}" --screenshot=直升机.png
[[ $status -eq 0 ]] && cmp -s "$win_dir/直升机.png" "$work/linux/end.png" ||
  bad "--screenshot=直升机.png: status $status: $(cat "$win_dir/win.err")"

# --- standard output as "-", its bytes as they stand (no CRLF) -----------------------------------
win --video=headless --keys="${scripts[0]}" --trace=-
cmp -s "$win_dir/win.out" "$work/linux/t.txt" || bad "--trace=- did not write the trace as it stands"

# --- the font's folder is the exe's: without the font there, the 8x8 font and one warning --------
mkdir -p "$prefix/drive_c/nofont" && cp "$exe" "$prefix/drive_c/nofont/whirlbeak.exe"
(cd "$win_dir" && "$run" 'C:\nofont\whirlbeak.exe' --video=headless --keys=ESC >win.out 2>win.err)
grep -q 'cannot load the stroked font rowmant.jhf (looked in . and C:\\nofont); using the 8x8' \
  "$win_dir/win.err" || bad "no font beside the exe: $(cat "$win_dir/win.err")"

# --- the terminal mode refused in one line; --help and --version -------------------------------
win --video=terminal
[[ $status -eq 255 && $(head -n 1 "$win_dir/win.err") == *"has no terminal mode"* ]] ||
  bad "--video=terminal: status $status: $(cat "$win_dir/win.err")"
for opt in --help --version; do
  win "$opt"
  lin "$opt"
  [[ $status -eq 0 && -s $win_dir/win.out ]] || bad "$opt: status $status"
done
cmp -s "$win_dir/win.out" "$work/linux/lin.out" || bad "--version differs from the Linux build's"

# --- the window, chosen by --video=auto, on the display the wine session was started on ---------
game_pid=
at_exit '[[ -n $game_pid ]] && kill "$game_pid"'
# window KEYS... -- ARG...: the exe's window, typed into; true once it ended, its status in
# $status.
window() {
  local keys=()
  while [[ $1 != -- ]]; do keys+=("$1"); shift; done
  shift
  (cd "$win_dir" && exec "$run" 'C:\game\whirlbeak.exe' --audio=off "$@" >win.out 2>win.err) &
  game_pid=$!
  game_window "$game_pid" || { bad "no window appeared under wine: $(cat "$win_dir/win.err")"; return 1; }
  within 20 focused "$window" || bad "the window did not get the keyboard focus"
  [[ ${#keys[@]} -eq 0 ]] || xdotool key --delay 200 "${keys[@]}"
  if [[ ${keys[-1]:-} != Escape ]]; then
    sleep 1
    "$xclose" "$window" || bad "xclose failed"
  fi
  within 30 not_running "$game_pid" || { bad "the window did not end"; return 1; }
  wait "$game_pid"
  status=$?
  game_pid=
}
events() { cut -d' ' -f2- "$1"; }
# Keys typed in, ESC: the recording replays headless on Linux to the same events and picture.
if window Return Up Up Return Right Right Return Escape -- --record=flight.keys --trace=w.txt \
  --screenshot=w.png; then
  [[ $status -eq 0 ]] || bad "the window's status was $status: $(cat "$win_dir/win.err")"
  grep -q ' key 13$' "$win_dir/w.txt" || bad "the window took no ENTER: $(tail -n 3 "$win_dir/w.txt")"
  lin --video=headless --keys-file="$win_dir/flight.keys" --trace=replay.txt --screenshot=replay.png
  cmp -s <(events "$work/linux/replay.txt") <(events "$win_dir/w.txt") ||
    bad "the window's recording replays to other events: $(diff <(events "$work/linux/replay.txt") \
      <(events "$win_dir/w.txt") | head -n 5)"
  cmp -s "$work/linux/replay.png" "$win_dir/w.png" ||
    bad "the window's recording did not replay on Linux to its last picture"
fi
# Closed in flight: status 0, whole captures.
rm -f "$win_dir"/w.*
if window Return Up -- --trace=w.txt --screenshot=w.png --gif=w.gif; then
  [[ $status -eq 0 ]] || bad "the closed window's status was $status: $(cat "$win_dir/win.err")"
  [[ $(tail -n 1 "$win_dir/w.txt") == *" end window" ]] ||
    bad "the closed window's trace ends $(tail -n 1 "$win_dir/w.txt")"
  [[ -s $win_dir/w.png && -s $win_dir/w.gif && $(ls "$win_dir" | grep -c '^w\.') -eq 3 ]] ||
    bad "the closed window left $(ls "$win_dir")"
fi

# Ctrl+C in the console the game was started from: status 130, whole captures, no temporary file.
# (Ctrl+Break and the console's close reach the same handler on Windows; wine 8 delivers neither
# to a program's handlers.)
rm -f "$win_dir"/w.*
(cd "$win_dir" && timeout 60 "$run" 'C:\ctrl_win.exe' c 3 'C:\e2e\win.out' 'C:\e2e\win.err' \
  'C:\game\whirlbeak.exe' --audio=off --trace=w.txt --wav=w.wav >ctrl.out 2>&1)
[[ $(tr -d '\r' <"$win_dir/ctrl.out") == 130 ]] ||
  bad "Ctrl+C: the game's status was $(cat "$win_dir/ctrl.out"): $(cat "$win_dir/win.err")"
[[ $(tail -n 1 "$win_dir/w.txt") == *" end signal" && $(ls "$win_dir" | grep -c '^w\.') -eq 2 ]] ||
  bad "Ctrl+C left $(ls "$win_dir"), the trace ending $(tail -n 1 "$win_dir/w.txt")"

[[ $failures -eq 0 ]] || fail "$failures checks failed under wine"
echo "the Windows build under wine: every check passed"
