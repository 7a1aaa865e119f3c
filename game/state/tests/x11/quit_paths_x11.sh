#!/usr/bin/env bash
# quit_paths_x11.sh GAME WM_CLOSE: the built program GAME, under an X server (xvfb-run) with
# SDL's X11 driver, has its window destroyed under it (xdotool windowclose, as when the X
# client's window goes away without the window manager's close) on the title screen, in the
# running game, in the inventory and in the pause menu; and closed as a window manager closes it
# (the program WM_CLOSE sends the WM_DELETE_WINDOW message, which Xvfb, having no window manager,
# never sends) in the running game and in the pause menu. Each run must end as a quit: exit
# status 0, nothing in "error_log.txt", "Received quit exception." logged, and a game in
# progress saved after the close. Every wait polls the game's debug log with a deadline; a
# failure prints the log and keeps the scratch directory.
set -uo pipefail

game=$1
wm_close=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/harrowmere-quit-XXXXXX")
keep=0
game_pid=""
trap 'stop_game; [ $keep = 1 ] || rm -rf "$scratch"' EXIT

case_name=""
log=""
# Each run starts a new window, which the one before may have left without the focus.
refocus=1
slack=2
source "${BASH_SOURCE[0]%/*}/game_driver.sh"

fail() {
  report_failure "$case_name" "$*" "$scratch/$case_name/stderr"
}

# start: the program in a scratch directory of its own, up to the title screen.
start() {
  start_case opengl3 window
  hold Escape 'The title screen' 30
}

# close_and_check SAVES [HOW]: destroys the window, or with HOW "wm" closes it as the window
# manager does; the program must end as a quit, saving the game afterwards when SAVES is 1.
close_and_check() {
  set_mark
  if [ "${2:-destroy}" = wm ]; then
    timeout 10 "$wm_close" "$window" || fail "the window manager's close could not be sent"
  else
    timeout 10 xdotool windowclose "$window" || fail "xdotool could not destroy the window"
  fi
  for ((i = 0; i < 400; i++)); do
    running || break
    nap 0.05
  done
  running && fail "the game did not end within 20 s of its window being closed"
  wait "$game_pid"
  local status=$?
  game_pid=""
  [ $status = 0 ] || fail "exit status $status"
  since_mark "Received quit exception." >/dev/null || fail "the end was not a quit"
  local errors="$scratch/$case_name/config/harrowmere/error_log.txt"
  [ -s "$errors" ] && fail "error lines: $(cat "$errors")"
  if [ "$1" = 1 ]; then
    since_mark "Saved game 'Wren' in level 'demo/street'" >/dev/null ||
      fail "the game was not saved after the close"
  fi
  echo "$case_name: ended as a quit"
}

case_name="title"
start
close_and_check 0

case_name="game"
start
new_game_as_wren
close_and_check 1

case_name="inventory"
start
new_game_as_wren
set_mark
press Tab
await_window
close_and_check 1

case_name="pause-menu"
start
new_game_as_wren
set_mark
press Escape
await_window
close_and_check 1

case_name="wm-close-game"
start
new_game_as_wren
close_and_check 1 wm

case_name="wm-close-pause-menu"
start
new_game_as_wren
set_mark
press Escape
await_window
close_and_check 1 wm

echo "every screen ended as a quit"
