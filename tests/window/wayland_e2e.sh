#!/usr/bin/env bash
# The real program on a Wayland compositor (sway, headless, drawing with pixman), typed into with
# wtype, photographed with grim and compared with headless shots of the same keys.
#   wayland_e2e.sh CASE WHIRLBEAK SHOTCMP WORKDIR
#     native:   no DISPLAY; the default backend opens a Wayland window: its picture, the keys,
#               F11 there and back, a flight, closed by the compositor
#     fit:      a --scale too large for the output opens at the largest 4:3 size that fits;
#               made far larger, it stays within the output
#     frame:    fitted with sway's title bar and borders, at three output sizes and scales:
#               the whole frame on the output
#     xwayland: with Xwayland on as well, the window opens through X11 as before
#     hidpi:    an output at scale 2 and 1.5: the picture drawn at the output's own pixels
#     csd:      decorations left to the window: the title bar drawn by libdecor's plugin
#     replug:   a keyboard of its own for each key (the seat's keyboard goes and comes back):
#               every key read, the first of each new keyboard too; a held key repeats
#     damage:   in flight, each picture damages only what changed (no whole-window damage of
#               SDL's at each frame)
#     seatless: weston with no seat (no keyboard, no pointer): one line and the status of a
#               missing display, for the window and for --video=auto; no crash
#     lost:     the compositor killed in flight: one line, status 1, whole captures, at once
# Exit 0 passed, 1 failed, 77 skipped (only when sway, weston, wtype or grim is not installed).
set -u
case_name=$1 bin=$2 shotcmp=$3 work=$4
source "$(dirname "$0")/../lib/common.sh"
source "$(dirname "$0")/../lib/wayland.sh"
fresh_workdir
for tool in wtype grim swaymsg; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-deps.sh test)"
done
# Under LeakSanitizer: SDL's Wayland driver, the EGL and decoration libraries it loads and
# unloads again, and the fonts the decorations' title is drawn with lose a few kilobytes that
# nothing of ours holds; they are left out here, found by whole stacks (the libraries have no
# frame pointers), and only here.
if [[ ${LSAN_OPTIONS:-} == *suppressions=* ]]; then
  supp=${LSAN_OPTIONS#*suppressions=}
  supp=${supp%%:*}
  { cat "$supp"; printf 'leak:%s\n' libSDL2-2.0.so libwayland-client.so libfontconfig.so libpangoft2-1.0.so; } >"$work/lsan.supp"
  export LSAN_OPTIONS=${LSAN_OPTIONS/suppressions=$supp/suppressions=$work/lsan.supp}
  export ASAN_OPTIONS=${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0
fi

# The window's place on the output, "X Y W H", once it is mapped.
rect=
mapped() { rect=$(sway_window_rect) && [[ -n $rect ]]; }
sized() { mapped && [[ $(cut -d' ' -f3-4 <<<"$rect" | tr ' ' x) == "$1" ]]; }
shot() {
  local x y w h
  read -r x y w h <<<"$rect"
  grim -g "$x,$y ${w}x$h" "$1" 2>/dev/null
}
# shows MODE REF SHOT: a photograph of the window, saved as SHOT, matches REF (shotcmp MODE).
shows() { mapped && shot "$3" && "$shotcmp" "$1" "$3" "$2" 2>"$3.why"; }
await() {
  local tries=1000
  while ((tries-- > 0)); do
    shows "$@" && return 0
    sleep 0.02
  done
  fail "the window never showed $2: $(cat "$3.why" 2>/dev/null)"
}
game=
start() {
  "$@" >out.txt 2>err.txt &
  game=$!
  at_exit "kill -KILL $game"
  wait_for "the window to be mapped (stderr: $(cat err.txt))" 20 mapped
}
finish() {
  reap "$game" 30
  ((status == 0)) || fail "exit status $status, want 0; stderr: $(cat err.txt)"
}
trace_keys() { awk '$2 == "key" { printf "%s ", $3 }' "$1"; }
expect_eq() { [[ "$1" == "$2" ]] || fail "$3: got '$1', want '$2'"; }
# Which kind of client the window is: xdg_shell (Wayland) or xwayland.
shell() { swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("app_id") == "whirlbeak" or (n.get("window_properties") or {}).get("class") == "whirlbeak":
        yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
print(next(walk(json.load(sys.stdin)))["shell"])'; }

case $case_name in
native)
  start_sway "$work"
  "$bin" --video=headless --trace=ref_trace.txt --keys="wait:10 shot:ref_title.png wait:10 ENTER
      wait:1500 shot:ref_start.png LEFT wait:1000 shot:ref_left.png text:K wait:3000
      shot:ref_flight.png F1 wait:1500 shot:ref_help.png ESC" || fail "headless reference run failed"
  start "$bin" --audio=off --scale=2 --trace=trace.txt --screenshot=end.png
  expect_eq "$(shell)" xdg_shell "the kind of window the default opens with no DISPLAY"
  wait_for "the first size" 10 sized 1280x960
  await exact ref_title.png win_title.png
  # All the keys in one call: SDL 2.26 can crash when a new keyboard's keymap arrives while
  # its window is open, and each wtype is a keyboard of its own. Each picture is awaited in the
  # seconds before the next key.
  wtype -s 200 -k F11 -s 2500 -k F11 -s 2500 -k Return -s 2500 -k Left -s 2500 K -s 3000 -k F1 &
  typist=$!
  at_exit "kill $typist"
  wait_for "F11 to fill the output" 10 sized 1600x1200
  await exact ref_title.png win_full.png
  wait_for "F11 to leave full screen" 10 sized 1280x960
  await exact ref_title.png win_back.png
  await flight ref_start.png win_start.png
  await flight ref_left.png win_left.png
  await flight ref_flight.png win_flight.png
  await exact ref_help.png win_help.png
  reap "$typist" 10
  swaymsg '[app_id="whirlbeak"] kill' >/dev/null || fail "swaymsg kill failed"
  finish
  expect_eq "$(trace_keys trace.txt)" "13 0 75 75 0 59 " "keys read by the game"
  expect_eq "$(last_event trace.txt)" "end window" "last trace line"
  [[ $(identify -format '%wx%h' end.png) == 640x200 ]] || fail "no complete --screenshot"
  grep -q . err.txt && fail "the window complained: $(cat err.txt)"
  ;;
fit)
  # (The room left for a frame: 8 x 80.)
  start_sway "$work" --size=1288x1056
  "$bin" --video=headless --keys="wait:10 shot:ref_title.png ESC" || fail "headless reference run failed"
  start "$bin" --video=window --audio=off --scale=3
  wait_for "the window to fit the output" 10 sized 1280x960
  await exact ref_title.png win_title.png
  # Asked to grow far past the output, the window stays within it, and so does what it draws.
  before=$(awk '/^VmRSS/ { print $2 }' "/proc/$game/status")
  swaymsg '[app_id="whirlbeak"] resize set 10000 10000' >/dev/null
  sleep 0.5
  mapped
  read -r _ _ w h <<<"$rect"
  ((w <= 1288 && h <= 1056)) || fail "asked for 10000x10000, the window is ${w}x$h"
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$game/status")
  echo "the window at ${w}x$h after a resize to 10000x10000; resident $rss KiB, $before before"
  ((rss < before + 30000)) || fail "the window takes $rss KiB after the resize"
  swaymsg '[app_id="whirlbeak"] kill' >/dev/null || fail "swaymsg kill failed"
  finish
  grep -q 'warning: --scale=3: a window of 1920x1440 does not fit the screen (1288x1056 free); it opens at 1280x960' err.txt ||
    fail "no warning of the fit: $(cat err.txt)"
  ;;
frame)
  for output in 1366x768@1 1100x800@1 1920x1080@1.25; do
    size=${output%@*} scale=${output#*@}
    start_sway "$work" --titled --size="$size" --scale="$scale"
    start "$bin" --video=window --audio=off
    sleep 0.5  # (placed once mapped)
    frame=$(swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("app_id") == "whirlbeak":
        yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
n = next(walk(json.load(sys.stdin)))
r, d = n["rect"], n["deco_rect"]  # (the title bar is outside the rectangle, above it)
top = min(r["y"], d["y"])
print(r["x"], top, r["width"], r["y"] + r["height"] - top, d["height"])')
    read -r x y w h title <<<"$frame"
    read -r ow oh < <(awk -v s="$size" -v k="$scale" 'BEGIN { split(s, a, "x"); printf "%d %d", a[1] / k, a[2] / k }')
    echo "output $size at scale $scale (${ow}x$oh): the frame with its title bar ${w}x$h at $x,$y, the bar $title px"
    ((title > 0)) || fail "no title bar at $output"
    ((x >= 0 && y >= 0 && x + w <= ow && y + h <= oh)) || fail "the frame is off the output at $output"
    swaymsg '[app_id="whirlbeak"] kill' >/dev/null || fail "swaymsg kill failed"
    finish
    stop_sway
  done
  # Weston, nested in sway and photographed there: its panel along the top and libdecor's title
  # bar drawn by the window. The bar is seen whole, below the panel: a run of its colour above
  # the picture's first row, near the window's left edge (away from its title and buttons).
  start_sway "$work"
  sway_display=$WAYLAND_DISPLAY
  start_weston "$work" --backend=wayland-backend.so --use-pixman --width=1100 --height=800
  "$bin" --video=window --audio=off >out.txt 2>err.txt &
  game=$!
  at_exit "kill -KILL $game"
  WAYLAND_DISPLAY=$sway_display wait_for "the picture inside weston" 20 eval 'grim weston.png 2>/dev/null &&
    python3 - weston.png >bar.txt <<"PY"
import subprocess, sys
w, h = (int(v) for v in subprocess.run(["identify", "-format", "%w %h", sys.argv[1]],
                                      capture_output=True, text=True).stdout.split())
px = subprocess.run(["convert", sys.argv[1], "-depth", "8", "rgb:-"], capture_output=True).stdout
at = lambda x, y: px[(y * w + x) * 3:(y * w + x) * 3 + 3]
sky = bytes.fromhex("00aaaa")
y0 = next(y for y in range(h) if sky in (at(x, y) for x in range(0, w, 4)))
x0 = next(x for x in range(w) if at(x, y0) == sky)
colour, y = at(x0 + 8, y0 - 1), y0 - 1
while y > 0 and at(x0 + 8, y - 1) == colour:
    y -= 1
print("the title bar: %d rows above the picture at %d,%d" % (y0 - y, x0, y0))
sys.exit(0 if y0 - y >= 20 else 1)
PY'
  cat bar.txt
  kill "$game"
  reap "$game" 10
  stop_weston
  ;;
xwayland)
  start_sway "$work" --xwayland
  [[ -n ${DISPLAY:-} && -n ${WAYLAND_DISPLAY:-} ]] || fail "no DISPLAY and WAYLAND_DISPLAY"
  "$bin" --video=headless --keys="wait:10 shot:ref_title.png ESC" || fail "headless reference run failed"
  start "$bin" --audio=off --scale=1 --trace=trace.txt
  expect_eq "$(shell)" xwayland "the kind of window the default opens beside Xwayland"
  await exact ref_title.png win_title.png
  # (wtype's keymap does not reach X clients.)
  swaymsg '[class="whirlbeak"] kill' >/dev/null || fail "swaymsg kill failed"
  finish
  expect_eq "$(last_event trace.txt)" "end window" "last trace line"
  ;;
hidpi)
  # An output at scale 2 (and 1.5): the picture is drawn at the output's own pixels, as sharp
  # as at scale 1 (grim photographs the output's pixels).
  "$bin" --video=headless --keys="wait:10 shot:ref_title.png ESC" || fail "headless reference run failed"
  for scale in 2 1.5; do
    start_sway "$work" --scale=$scale --size=2600x2100
    # Wayland's own log of the requests says what size the picture's buffers are.
    WAYLAND_DEBUG=client start "$bin" --video=window --audio=off --scale=2
    wait_for "the window's size at output scale $scale" 10 sized 1280x960
    await exact ref_title.png "win_$scale.png"
    got=$(identify -format '%wx%h' "win_$scale.png")
    want=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1280 * s, 960 * s }')
    expect_eq "$got" "$want" "the picture's pixels at output scale $scale"
    # The buffers have the output's pixels too, not the window's size scaled by the compositor.
    grep -Eq "create_buffer\\(new id wl_buffer@[0-9]+, 0, ${want%x*}, ${want#*x}," err.txt ||
      fail "no buffer of $want at output scale $scale: $(grep create_buffer err.txt | head -n 3)"
    swaymsg '[app_id="whirlbeak"] kill' >/dev/null || fail "swaymsg kill failed"
    finish
    stop_sway
  done
  ;;
csd)
  # The compositor leaves the decorations to the window (as GNOME's does): libdecor's plugin
  # draws a title bar, on the output, above the picture's first row.
  start_sway "$work" --csd
  start "$bin" --video=window --audio=off --scale=2
  wait_for "the picture" 20 eval 'mapped && shot win.png && python3 - win.png <<"PY"
import subprocess, sys
w, h = (int(v) for v in subprocess.run(["identify", "-format", "%w %h", sys.argv[1]],
                                      capture_output=True, text=True).stdout.split())
px = subprocess.run(["convert", sys.argv[1], "-depth", "8", "rgb:-"], capture_output=True).stdout
rows = [px[y * w * 3:(y + 1) * w * 3] for y in range(h)]
sky = bytes.fromhex("00aaaa")
first = next(y for y, r in enumerate(rows) if sky in [r[i:i + 3] for i in range(0, len(r), 3)])
band = set(r[i:i + 3] for r in rows[:first] for i in range(0, len(r), 3))
print("title bar: %d rows above the picture, %d colours" % (first, len(band)))
sys.exit(0 if first >= 16 and len(band) >= 2 else 1)
PY'
  [[ ${rect%% *} -ge 0 && $(cut -d' ' -f2 <<<"$rect") -ge 0 ]] || fail "the window is off the output: $rect"
  swaymsg '[app_id="whirlbeak"] kill' >/dev/null || fail "swaymsg kill failed"
  finish
  grep -q 'plugin' err.txt && fail "libdecor found no plugin: $(cat err.txt)"
  ;;
replug)
  # Each wtype is a keyboard of its own, as a replugged, remote or on-screen one is: the seat's
  # keyboard goes when it ends and comes back with the next, its first key already held when it
  # enters the window. (Fewer keys each run than the game's 15-place buffer holds.)
  start_sway "$work"
  start "$bin" --audio=off --scale=1 --trace=trace.txt
  for key in Return Left Left Left Left Left Left Left Left Left Left Escape; do
    wtype -k $key || fail "wtype failed"
  done
  finish
  expect_eq "$(trace_keys trace.txt)" "13$(printf ' 0 75%.0s' {1..10}) 27 " "keys read by the game"
  expect_eq "$(last_event trace.txt)" "end esc" "last trace line"
  # Held for a second: repeated at the compositor's rate (25 a second after 600 ms).
  start "$bin" --audio=off --scale=1 --trace=held.txt
  wtype -k Return -P Left -s 1000 -p Left -k Escape || fail "wtype failed"
  finish
  keys=$(trace_keys held.txt)
  held=$(grep -o ' 0 75' <<<" $keys" | wc -l)
  echo "a key held for 1 s read $held times"
  ((held >= 5)) || fail "a key held for 1 s was read $held times: '$keys'"
  [[ $keys == "13 "*" 27 " ]] || fail "keys read by the game: '$keys'"
  ;;
damage)
  start_sway "$work"
  WAYLAND_DEBUG=client "$bin" --video=window --audio=off --scale=2 \
    --keys="wait:300 ENTER wait:2000 ESC" >out.txt 2>err.txt || fail "status $?: $(tail -n 3 err.txt)"
  # Per commit of the window's surface: the area damaged, as a share of the window's.
  python3 - err.txt <<'PY' || fail "the pictures damage more than what changed"
import re, sys
surface = None
area, shares, whole = 0, [], 0
for line in open(sys.argv[1], errors="replace"):
    m = re.search(r"-> (wl_surface@\d+)\.attach\(wl_buffer@", line)
    if m and surface is None:
        surface = m.group(1)
    if surface is None or surface not in line:
        continue
    m = re.search(r"damage_buffer\((-?\d+), (-?\d+), (\d+), (\d+)\)", line)
    if m:
        w, h = min(int(m.group(3)), 1280), min(int(m.group(4)), 960)
        area += w * h
        whole += w * h >= 1280 * 960
    elif ".commit()" in line:
        shares.append(area / (1280 * 960))
        area = 0
flight = shares[3:]
print("%d commits; whole-window damage on %d; in flight a median %.1f%% of the window each"
      % (len(shares), whole, 100 * sorted(flight)[len(flight) // 2]))
sys.exit(0 if len(flight) > 10 and whole <= 3 and sorted(flight)[len(flight) // 2] < 0.2 else 1)
PY
  ;;
seatless)
  # A display without input: no window (SDL's Wayland driver cannot start there), the same
  # status as no display at all, and one line that says why.
  start_weston "$work"
  env -u WAYLAND_DISPLAY "$bin" --video=window --audio=off </dev/null >/dev/null 2>none.txt
  want=$?
  why="whirlbeak: no display for a window: the Wayland compositor at WAYLAND_DISPLAY=$WAYLAND_DISPLAY has no seat (no keyboard or pointer to play with)"
  for video in window auto; do
    "$bin" --video=$video --audio=off --keys="wait:200 ESC" </dev/null >out.txt 2>"$video.txt"
    status=$?
    echo "--video=$video: status $status: $(head -n 1 "$video.txt")"
    ((status == want)) ||
      fail "--video=$video: status $status, want $want as with no display: $(cat "$video.txt")"
  done
  grep -qxF "$why" window.txt || fail "no word of the missing seat: $(cat window.txt)"
  ;;
lost)
  # The compositor gone in flight is a lost display, as on X11: one line, status 1, the
  # captures whole (the trace has no end line), within 100 ms.
  for try in 1 2 3; do
    start_sway "$work"
    start "$bin" --audio=off --scale=1 --screenshot=lost.png --wav=lost.wav --trace=lost.txt \
      --keys="wait:200 ENTER wait:300 shot:lost.flight.png"
    wait_for "the flight" 20 test -e lost.flight.png
    t0=$(date +%s%N)
    kill -KILL "$sway_pid"
    wait "$sway_pid" 2>/dev/null
    sway_pid=
    reap "$game" 10
    ms=$((($(date +%s%N) - t0) / 1000000))
    echo "try $try: status $status ${ms} ms after the compositor was killed"
    ((status == 1)) || fail "exit status $status, want 1; stderr: $(cat err.txt)"
    expect_eq "$(cat err.txt)" "whirlbeak: the display connection was lost" "standard error"
    python3 "$(dirname "$0")/../reliability/check_captures.py" --png lost.png --wav lost.wav \
      --trace lost.txt || fail "the captures are not whole"
    ((ms < 100)) || fail "ended $ms ms after the compositor was killed"
    rm -f lost.*
  done
  ;;
*) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
