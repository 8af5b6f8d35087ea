# An X server and a window manager for the scripts (sourced; sources common.sh).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# new_xvfb NAME [SCREEN]: an X server of its own on a free display (SCREEN is WxHxDEPTH,
# 1600x1200x24 unless given), ended at the exit; its pid in xvfb_pid, its display (":N") in
# xvfb_display, its log in $work/NAME.log. Skips when Xvfb cannot start here.
new_xvfb() {
  local name=$1 screen=${2:-1600x1200x24}
  command -v Xvfb >/dev/null || skip "Xvfb is not installed"
  # -noreset: the server would start afresh whenever its last client left, and refuse whoever
  # connects in that moment (the next program of a case).
  Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset 5>"$work/$name.display" \
    2>"$work/$name.log" &
  xvfb_pid=$!
  at_exit "kill $xvfb_pid; wait $xvfb_pid"
  within 10 xvfb_up "$name" "$xvfb_pid" || skip "Xvfb did not report a display within 10 s"
  xvfb_display=:$(head -n 1 "$work/$name.display")
}
xvfb_up() {
  [[ -s $work/$1.display ]] && return 0
  running "$2" || skip "Xvfb cannot start: $(tail -n 3 "$work/$1.log")"
  return 1
}

# start_xvfb [SCREEN]: new_xvfb as the display of everything this script starts (DISPLAY set,
# Wayland and SDL's choice of driver unset).
start_xvfb() {
  new_xvfb xvfb "$@"
  export DISPLAY=$xvfb_display
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

# start_wm: openbox on $DISPLAY (with no key or mouse bindings of its own), ended at the exit.
# Returns once it really manages windows. Its word on the root window is not enough: at its first
# start on a fresh machine it may still be building font caches and not yet show a window it is
# given, so a probe window is mapped and must come to be framed (_NET_FRAME_EXTENTS) and shown
# (WM_STATE Normal) by it.
start_wm() {
  need openbox xprop xev xdotool
  printf '<?xml version="1.0"?>\n%s\n' \
    '<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/><mouse/></openbox_config>' \
    >"$work/openbox.xml"
  openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  at_exit "kill $wm_pid; wait $wm_pid"
  wait_for "the window manager to say it runs" 60 wm_says_up
  local name=whirlbeak-wm-probe-$$ probe
  xev -name "$name" -geometry 40x30 -event structure >/dev/null 2>&1 &
  probe=$!
  at_exit "kill $probe"
  wait_for "the probe window" 60 probe_exists "$name"
  # Asked to map a window while it is still starting, openbox may take the request and never
  # act on it (the probe stays unmapped, seen about once in ten starts on a loaded machine): a
  # probe it has not shown within 5 s is unmapped and mapped again, asking once more.
  local tries=12
  until within 5 wm_manages "$probe_window"; do
    ((--tries > 0)) ||
      fail "the window manager did not manage a window in 60 s: the probe's properties" \
        "$(xprop -id "$probe_window" _NET_FRAME_EXTENTS WM_STATE 2>&1 | tr '\n' ' ');" \
        "openbox said: $(cat "$work/openbox.log")"
    timeout 5 xdotool windowunmap --sync "$probe_window" 2>/dev/null
    xdotool windowmap "$probe_window" 2>/dev/null
  done
  kill "$probe"
  wait "$probe" 2>/dev/null
}
wm_says_up() {
  running "$wm_pid" || fail "the window manager ended: $(cat "$work/openbox.log")"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
probe_window=
probe_exists() {
  probe_window=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
  [[ -n $probe_window ]]
}
wm_manages() {
  local props
  running "$wm_pid" || fail "the window manager ended: $(cat "$work/openbox.log")"
  props=$(xprop -id "$1" _NET_FRAME_EXTENTS WM_STATE 2>/dev/null)
  [[ $props == *"_NET_FRAME_EXTENTS(CARDINAL) = "* && $props == *"window state: Normal"* ]]
}

# start_xvfb_wm [SCREEN]: start_xvfb, then start_wm.
start_xvfb_wm() {
  start_xvfb "$@"
  start_wm
}

# game_window PID: waits (30 s at most) for the program PID's window to be shown; its id in
# $window. False when none came.
game_window() {
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$1" --name '^Whirlbeak$' |
    head -n 1)
  [[ -n $window ]]
}
# focused WINDOW: asks for the keyboard focus to go to WINDOW; true when it has it.
focused() {
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]
}
