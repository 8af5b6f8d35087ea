# A private Wayland compositor for the window tests (sourced): sway on its headless backend,
# drawing with pixman, one virtual output, nothing of the user's session touched. Sway will not
# run as root, so under root it runs as an unprivileged user (WHIRLBEAK_TEST_USER, else
# "whirlbeak-test", made once as a system user without a home, else "nobody"); the clients
# (the program, wtype, grim) stay whoever runs the test and reach its socket by path.
#
#   start_sway DIR [--xwayland] [--scale=S] [--size=WxH] [--csd] [--titled]
#     Starts sway with its runtime folder and logs in DIR; sets WAYLAND_DISPLAY (an absolute
#     path), XDG_RUNTIME_DIR, and with --xwayland DISPLAY too (else DISPLAY is unset), and
#     sway_pid. --csd leaves the program's window to decorate itself. Skips (77) only when
#     sway is not installed; fails when it is and cannot start. --titled gives windows sway's
#     own title bar and borders.
#   stop_sway: ends it by its pid (also done at exit when the caller has at_exit).
#   sway_msg ARGS...: swaymsg to this compositor.
#   sway_window_rect: "X Y W H" of the program's window (its content, in output pixels).
#   start_weston DIR [WESTON_ARGS...]: weston on its headless backend (an output, no seat: no
#     keyboard or pointer), else on the backend the arguments name; sets WAYLAND_DISPLAY,
#     XDG_RUNTIME_DIR (a folder of its own) and weston_pid, unsets DISPLAY. Skips (77) only
#     when weston is not installed.
#   stop_weston: ends it by its pid (also done at exit).

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The account sway runs as when the test runs as root: "user:group".
_wl_account() {
  local u=${WHIRLBEAK_TEST_USER:-whirlbeak-test}
  if ! getent passwd "$u" >/dev/null; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$u" \
      2>/dev/null || u=nobody
  fi
  getent passwd "$u" >/dev/null || fail "no unprivileged user to run sway as"
  echo "$(id -u "$u"):$(id -g "$u")"
}

sway_pid=
start_sway() {
  local dir=$1 xwayland=disable scale=1 size=1600x1200 csd=0 border=none a
  shift
  for a in "$@"; do
    case $a in
      --xwayland) xwayland=enable ;;
      --scale=*) scale=${a#--scale=} ;;
      --size=*) size=${a#--size=} ;;
      --csd) csd=1 ;;
      --titled) border=normal ;;
      *) fail "start_sway: unknown option $a" ;;
    esac
  done
  command -v sway >/dev/null || skip "sway is not installed (tools/install-deps.sh test)"
  [[ $xwayland == disable ]] || command -v Xwayland >/dev/null ||
    skip "Xwayland is not installed (tools/install-deps.sh test)"
  # The runtime folder lives under /tmp: the socket's path must stay short, and the folder must
  # be reachable by sway's user whatever the caller's folders allow.
  local run
  run=$(mktemp -d /tmp/whirlbeak-wl-XXXXXX) || fail "cannot make a runtime folder"
  ln -sfn "$run" "$dir/wayland-run"
  {
    echo "output HEADLESS-1 mode $size position 0 0 scale $scale"
    echo "xwayland $xwayland"
    echo "default_border $border"
    echo "default_floating_border $border"
    echo "focus_follows_mouse no"
    ((csd)) && echo 'for_window [app_id="whirlbeak"] border csd'
    # Windows float at the size they ask for, as on a stacking desktop.
    echo 'for_window [app_id=".*"] floating enable'
    echo 'for_window [class=".*"] floating enable'
  } >"$run/config"
  local -a as=()
  if [[ $(id -u) -eq 0 ]]; then
    local acc
    acc=$(_wl_account) || exit 1
    chown -R "$acc" "$run"
    as=(setpriv --reuid="${acc%:*}" --regid="${acc#*:}" --clear-groups)
  fi
  chmod 700 "$run"
  env -i PATH="$PATH" HOME="$run" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
    "${as[@]}" sway --config "$run/config" >"$dir/sway.log" 2>&1 &
  sway_pid=$!
  at_exit "stop_sway; rm -rf '$run'"
  export XDG_RUNTIME_DIR=$run
  unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
  local _ sock
  for _ in $(seq 200); do
    sock=$(compgen -G "$run/wayland-[0-9]" | head -n 1)
    if [[ -n $sock ]] && SWAYSOCK=$(compgen -G "$run/sway-ipc.*.sock" | head -n 1) &&
      SWAYSOCK=$SWAYSOCK swaymsg -t get_outputs >/dev/null 2>&1; then
      export SWAYSOCK WAYLAND_DISPLAY=$sock
      break
    fi
    kill -0 "$sway_pid" 2>/dev/null || fail "sway cannot start: $(tail -n 5 "$dir/sway.log")"
    sleep 0.05
  done
  [[ -n ${WAYLAND_DISPLAY:-} ]] || fail "sway did not answer within 10 s: $(tail -n 5 "$dir/sway.log")"
  if [[ $xwayland == enable ]]; then
    # Sway gives the X display it made for Xwayland to the programs it starts.
    rm -f "$run/display"
    swaymsg exec "echo \$DISPLAY \$XAUTHORITY >$run/display.new && mv $run/display.new $run/display" \
      >/dev/null
    local x=
    for _ in $(seq 200); do
      [[ -s $run/display ]] && read -r x XAUTHORITY <"$run/display" && break
      sleep 0.05
    done
    [[ $x == :* ]] || fail "sway did not say its Xwayland display: $(tail -n 5 "$dir/sway.log")"
    export DISPLAY=$x
    # Xwayland lets in only its own user: under root, root is let in as well (by sway's user).
    if ((${#as[@]})); then
      "${as[@]}" env DISPLAY="$x" python3 -c '
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x.XOpenDisplay(None))
assert d.value, "cannot open the display"
class Interpreted(ctypes.Structure):
    _fields_ = [("typelength", ctypes.c_int), ("valuelength", ctypes.c_int),
                ("type", ctypes.c_char_p), ("value", ctypes.c_char_p)]
class Host(ctypes.Structure):
    _fields_ = [("family", ctypes.c_int), ("length", ctypes.c_int), ("address", ctypes.c_void_p)]
who = Interpreted(9, 4, b"localuser", b"root")
host = Host(5, ctypes.sizeof(who), ctypes.cast(ctypes.pointer(who), ctypes.c_void_p))  # FamilyServerInterpreted
x.XAddHost(d, ctypes.byref(host))
x.XSync(d, 0)' || fail "cannot let root into Xwayland"
    fi
    if [[ -n $XAUTHORITY ]]; then export XAUTHORITY; else unset XAUTHORITY; fi
  fi
}

stop_sway() {
  [[ -n $sway_pid ]] || return 0
  kill "$sway_pid" 2>/dev/null
  wait "$sway_pid" 2>/dev/null
  sway_pid=
}

sway_msg() { swaymsg "$@"; }

sway_window_rect() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("app_id") == "whirlbeak" or (n.get("window_properties") or {}).get("class") == "whirlbeak":
        yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
for n in walk(json.load(sys.stdin)):
    r = n["rect"]
    print(r["x"], r["y"], r["width"], r["height"])
    break'
}

weston_pid=
start_weston() {
  local dir=$1
  shift
  command -v weston >/dev/null || skip "weston is not installed (tools/install-deps.sh test)"
  local run
  run=$(mktemp -d /tmp/whirlbeak-wn-XXXXXX) || fail "cannot make a runtime folder"
  chmod 700 "$run"
  local -a backend=(--backend=headless-backend.so --width=1024 --height=768)
  (($#)) && backend=("$@")
  # (The parent compositor's socket, for a nested weston, stays the one given.)
  env -i PATH="$PATH" HOME="$run" XDG_RUNTIME_DIR="$run" ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY=$WAYLAND_DISPLAY} \
    weston --no-config --idle-time=0 --socket="$run/w" "${backend[@]}" >"$dir/weston.log" 2>&1 &
  weston_pid=$!
  at_exit "stop_weston; rm -rf '$run'"
  export XDG_RUNTIME_DIR=$run
  unset DISPLAY SDL_VIDEODRIVER
  local _
  for _ in $(seq 200); do
    if [[ -S $run/w ]]; then
      export WAYLAND_DISPLAY=$run/w
      return 0
    fi
    kill -0 "$weston_pid" 2>/dev/null || fail "weston cannot start: $(tail -n 5 "$dir/weston.log")"
    sleep 0.05
  done
  fail "weston did not answer within 10 s: $(tail -n 5 "$dir/weston.log")"
}

stop_weston() {
  [[ -n $weston_pid ]] || return 0
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  weston_pid=
}
