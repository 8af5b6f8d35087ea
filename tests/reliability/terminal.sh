#!/usr/bin/env bash
# Whole runs in a terminal inside tmux: ESC and the three stop signals leave whole captures and
# the terminal as it was; a terminal shrunk to a few cells in flight is lived with; job control
# in an interactive shell stops and continues the game as a full-screen program must.
#   terminal.sh CASE WHIRLBEAK WORKDIR      CASE: ends | tiny | auto | job-control
set -u
case_name=$1 bin=$2 work=$3
source "$(dirname "$0")/captures.sh"
source "$(dirname "$0")/../lib/tmux.sh"
fresh_workdir
need python3
start_tmux "rel-$case_name"

pid=
video=--video=terminal
# play NAME ARGS...: the program ($video) in a fresh 100x40 tmux session NAME with no display,
# its terminal's settings saved before and after it; waits until it draws.
play() {
  local name=$1
  shift
  local args
  args=$(printf '%q ' "$@")
  cat >"$name.sh" <<RUN
#!/bin/sh
cd '$work'
export TERM=tmux-256color LANG=C.UTF-8
unset COLORTERM DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
stty -a > $name.before
sh -c 'echo \$\$ > $name.pid; exec "\$@"' sh '$bin' $video --audio=off $args 2>$name.err
echo \$? > $name.st.tmp
mv $name.st.tmp $name.status
stty -a > $name.after
exec sleep 600
RUN
  tmx new-session -d -s "$name" -x 100 -y 40 "sh '$work/$name.sh'"
  tmx set-option -t "$name" -g status off >/dev/null
  wait_for "$name to start" 20 test -s "$name.pid"
  pid=$(cat "$name.pid")
  at_exit "kill -KILL $pid"
  wait_for "$name's picture" 20 pane_has "$name" '[34]8;5;'
}
# The sky without the title card's red title: the game is in flight.
# (Only what is seen counts: a blank cell keeps the ink colour it had, unseen.)
in_flight() {
  tmx capture-pane -e -p -t "$1" > "$1.pane"
  local seen=("$(dirname "$0")/../terminal/same_look.py" --shows)
  python3 "${seen[@]}" '5;37' "$1.pane" && ! python3 "${seen[@]}" '5;124' "$1.pane"
}
modes() { tmx display-message -p -t "$1" '#{alternate_on} #{cursor_flag} #{keypad_flag}'; }
# ended NAME WANT_STATUS: the run ended with that status and gave the terminal back as it was.
ended() {
  wait_for "$1 to end" 30 test -s "$1.status"
  wait_for "$1's terminal settings after the run" 10 test -s "$1.after"
  [[ $(cat "$1.status") == "$2" ]] || fail "$1: exit status $(cat "$1.status"), want $2: $(cat "$1.err")"
  diff -u "$1.before" "$1.after" >&2 || fail "$1: stty -a differs after the run"
  [[ $(modes "$1") == "0 1 0" ]] || fail "$1: screen modes after the run: $(modes "$1")"
  pane_has "$1" '[34]8;[25];' && fail "$1: the picture is still on the screen"
  return 0
}

case $case_name in
ends)
  play esc $(capture_args esc) --keys="wait:100 ENTER"
  wait_for "the flight" 10 in_flight esc
  tmx send-keys -t esc Escape
  ended esc 0
  captures_ok esc esc
  for sig in INT TERM HUP; do
    play "$sig" $(capture_args "$sig") --keys="wait:100 ENTER"
    wait_for "the flight" 10 in_flight "$sig"
    kill -"$sig" "$pid"
    ended "$sig" $((128 + $(kill -l "$sig")))
    captures_ok signal "$sig"
  done
  ;;

tiny)
  # Shrunk to 4x2, then 1x1, in flight; the keys still work; grown back it draws again.
  play tiny $(capture_args tiny) --keys="wait:100 ENTER"
  wait_for "the flight" 10 in_flight tiny
  for size in "4 2" "1 1" "4 2"; do
    set -- $size
    tmx resize-window -t tiny -x "$1" -y "$2" || fail "tmux cannot resize to ${1}x$2"
    sleep 0.7
    [[ $(tmx display-message -p -t tiny '#{pane_width}x#{pane_height}') == "${1}x$2" ]] ||
      fail "the pane is not ${1}x$2"
    running "$pid" || fail "the program ended in a ${1}x$2 terminal: $(cat tiny.err)"
  done
  tmx send-keys -t tiny Up
  tmx resize-window -t tiny -x 100 -y 40
  tmx clear-history -t tiny
  wait_for "the sky after growing back" 10 pane_has tiny '[34]8;5;37[m;]'
  tmx send-keys -t tiny Escape
  ended tiny 0
  captures_ok esc tiny
  grep -q ' key 72$' tiny.txt || fail "the Up typed into the tiny terminal was not read"
  ;;
auto)
  # The default start in a terminal with no display: the game plays in the terminal.
  video=
  play auto $(capture_args auto) --keys="wait:100 ENTER"
  wait_for "the flight" 10 in_flight auto
  tmx send-keys -t auto Escape
  ended auto 0
  captures_ok esc auto
  ;;
job-control)
  # In an interactive shell with job control: Ctrl+Z, then `kill -TSTP` from outside, then
  # `kill -STOP` (which the game cannot see coming), each time `fg`. Stopped by the first two, the
  # terminal is the shell's (main screen, cursor shown, keypad mode off) and the seconds spent
  # stopped do not pass on the game's clock; continued, the game has the screen again, drawn
  # whole, keys arrive as typed (no Enter needed: after SIGSTOP too, though the shell set its own
  # modes meanwhile) and ESC ends it.
  cat >jc.sh <<RUN
#!/bin/sh
cd '$work'
export TERM=tmux-256color LANG=C.UTF-8 PS1='$ '
unset COLORTERM
exec bash --norc --noprofile -i
RUN
  tmx new-session -d -s jc -x 100 -y 40 "sh '$work/jc.sh'"
  tmx set-option -t jc -g status off >/dev/null
  wait_for "the shell's prompt" 20 pane_has jc '^\$'
  tmx send-keys -t jc "sh -c 'echo \$\$ > jc.pid; exec \"\$@\"' sh '$bin' --video=terminal" \
    " --audio=off --trace=jc.txt --keys='wait:100 ENTER' 2>jc.err" Enter
  wait_for "the game to start" 20 test -s jc.pid
  pid=$(cat jc.pid)
  at_exit "kill -KILL $pid"
  stopped() { [[ $(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) == T ]]; }
  for how in ctrl-z kill stop; do
    wait_for "the flight ($how)" 20 in_flight jc
    case $how in
    ctrl-z) tmx send-keys -t jc C-z ;;
    kill) kill -TSTP "$pid" ;;
    stop) kill -STOP "$pid" ;;
    esac
    wait_for "the game to stop ($how)" 10 stopped
    wait_for "the shell's job report ($how)" 10 pane_has jc 'Stopped'
    if [[ $how != stop ]]; then
      [[ $(modes jc) == "0 1 0" ]] || fail "$how: stopped, the screen modes are $(modes jc)"
      sleep 2  # stopped: these seconds must not pass for the game
    fi
    tmx send-keys -t jc 'clear; fg' Enter
    wait_for "the game to go on ($how)" 10 in_flight jc
    [[ $(modes jc | cut -d' ' -f1-2) == "1 0" ]] || fail "$how: continued, modes $(modes jc)"
  done
  tmx send-keys -t jc Up
  wait_for "the Up to be read at once" 10 grep -q ' key 72$' jc.txt.??????
  tmx send-keys -t jc Escape
  wait_for "the game to end" 20 not_running "$pid"
  # The game ran last under `fg`, whose status is the game's.
  tmx send-keys -t jc 'echo $? > jc.status' Enter
  wait_for "the shell to tell the exit status" 10 test -s jc.status
  [[ $(cat jc.status) == 0 ]] || fail "exit status $(cat jc.status): $(cat jc.err)"
  [[ $(modes jc) == "0 1 0" ]] || fail "screen modes after the run: $(modes jc)"
  [[ $(last_event jc.txt) == "end esc" ]] || fail "the run did not end with its ESC"
  # The longest step of the game's clock: frames and pauses only, never the 2 s stops.
  gap=$(awk 'NR > 1 { d = $1 - t; if (d > m) m = d } { t = $1 } END { printf "%d", m }' jc.txt)
  ((gap < 1500)) || fail "the game's clock jumped by $gap ms"
  ;;
*) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
