# A terminal for the scripts: a tmux server of the script's own (sourced; sources common.sh).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# start_tmux NAME: names the server (socket whirlbeak-NAME-PID, no user configuration read) that
# tmx speaks to; it starts with the first `tmx new-session` and is killed at the exit.
start_tmux() {
  need tmux
  tmux_sock=whirlbeak-$1-$$
  at_exit "tmux -L '$tmux_sock' kill-server"
}
tmx() { tmux -L "$tmux_sock" -f /dev/null "$@"; }
# pane_has TARGET ERE: the pane TARGET shows ERE, its colours' escapes included.
pane_has() { tmx capture-pane -e -p -t "$1" | grep -Eq -- "$2"; }
