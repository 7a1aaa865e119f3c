#!/usr/bin/env bash
# alt_return_x11.sh GAME: the built program GAME, under an X server (xvfb-run) with SDL's X11
# driver, in a window on the "software" display, gets Alt+Return typed into it the way a hand
# types it: Alt down, Return down and up, Alt let go 0.4 s later. Alt is a default key of "fire"
# and of "cancel", and Alt+Return must switch the display and do nothing else: in the running
# game no spell is charged or cast, in the pause menu the menu stays open (and closes on the
# Escape after). Each switch to full screen must place the window where a full-screen start
# does, at the screen's top-left corner and as large as the screen; each switch back, a window of
# the canvas's size. Every wait polls the game's debug log with a deadline; a failure prints the
# log and keeps the scratch directory.
set -uo pipefail

game=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/harrowmere-alt-return-XXXXXX")
keep=0
game_pid=""
trap 'stop_game; [ $keep = 1 ] || rm -rf "$scratch"' EXIT
user_dir="$scratch/config/harrowmere"
log="$user_dir/log.txt"
mkdir -p "$user_dir" "$scratch/home"
printf '[display]\ndriver=software\nscale=1\ntarget=window\n' >"$user_dir/config"

slack=4
source "${BASH_SOURCE[0]%/*}/game_driver.sh"

step="start"
fail() {
  report_failure "$step" "$*" "$scratch/stderr"
}

# alt_return TARGET: types the chord, waits for the display to switch to TARGET ("true" for full
# screen), lets the game run on for a second and checks the window's place and size.
alt_return() {
  local target=$1
  set_mark
  focus
  timeout 10 xdotool keydown alt key Return
  nap 0.4
  timeout 10 xdotool keyup alt
  await "Full screen = $target" 20
  nap 0.5
  local expected="0 0 1024 768"
  [ "$target" = false ] && expected="192 144 640 480"
  local seen
  seen=$(window_geometry "$window")
  [ "$seen" = "$expected" ] || fail "the window stands at $seen (x y width height), not at $expected"
}

# no_cast: since the mark the heroine has neither readied nor cast a spell.
no_cast() {
  local cast
  cast=$(since_mark "The heroine's spell is ready|The heroine casts spell")
  [ -z "$cast" ] || fail "Alt+Return also cast the worn spell: $cast"
}

HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" \
  "$game" "--config-dir=$scratch/config" --log-level=1 >"$scratch/stdout" 2>"$scratch/stderr" &
game_pid=$!
find_window
await 'Playing cutscene .intro' 60
hold Escape 'The title screen' 30

step="new game"
new_game_as_wren

step="in play"
alt_return true
no_cast
alt_return false
no_cast

step="pause menu"
set_mark
press Escape
await_window
alt_return true
since_mark "Window closed" >/dev/null && fail "Alt+Return closed the pause menu"
no_cast
set_mark
press Escape
await "Window closed" 20

step="quit"
stop_game
echo "Alt+Return switched the display in play and in the pause menu, and did nothing else"
