#!/usr/bin/env bash
# small_screen_x11.sh GAME RES: the built program GAME on a 600 by 400 screen, smaller than its
# 640 by 480 canvas, under an X server (xvfb-run -s "-screen 0 600x400x24") with SDL's X11
# driver and the game's data in the folder RES. In a window of scale 1 the window fits on the
# screen (533 by 400 at 33, 0) and shows the whole picture made smaller; full screen covers the
# screen and shows the whole picture made smaller and centred. Then a copy of the program whose
# data cannot be read must show why in a message box over the desktop before it ends, since it
# never opens a window of its own. Each wait polls the game's debug log, or the windows, with a
# deadline; a failure prints the log and keeps the scratch directory.
set -uo pipefail

game=$1
res=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/harrowmere-small-screen-XXXXXX")
keep=0
game_pid=""
trap 'stop_game; [ $keep = 1 ] || rm -rf "$scratch"' EXIT
log=""
slack=4
source "${BASH_SOURCE[0]%/*}/game_driver.sh"

case_name=""
fail() {
  report_failure "$case_name" "$*" "$scratch/$case_name/stderr"
}

# shown TARGET GEOMETRY PLACEMENT: the game started with the "display" target TARGET reaches
# the title screen in a window of GEOMETRY (x y width height) with the canvas placed as the log
# line PLACEMENT says.
shown() {
  start_case software "$1"
  hold Escape 'The title screen' 30
  nap 1
  local seen
  seen=$(window_geometry "$window")
  [ "$seen" = "$2" ] || fail "the window stands at $seen (x y width height), not at $2"
  grep -qE -- "Canvas placed at $3" "$log" ||
    fail "the canvas was not placed at $3: $(grep 'Canvas placed' "$log" | tail -n 1)"
  import -window root "$scratch/$case_name.png"
  stop_game
  game_pid=""
  echo "$case_name: the window stands at $seen with the whole picture, $3"
}

case_name="window"
shown window "33 0 533 400" "\(0, 0\), scaled by 533/640"

case_name="full-screen"
shown "full screen" "0 0 600 400" "\(33, 0\), scaled by 5/6"

# The data beside a copy of the program: the small archive, and the large one cut short.
case_name="damaged-data"
dir="$scratch/$case_name"
mkdir -p "$dir/bare/res" "$dir/config/harrowmere" "$dir/home"
log="$dir/config/harrowmere/log.txt"
cp "$game" "$dir/bare/harrowmere"
cp "$res/res00p" "$dir/bare/res/res00p"
head -c 20 "$res/res00" >"$dir/bare/res/res00"
HOME="$dir/home" XDG_DATA_HOME="$dir/home/.local/share" \
  "$dir/bare/harrowmere" "--config-dir=$dir/config" >"$dir/stdout" 2>"$dir/stderr" &
game_pid=$!
box=""
for ((i = 0; i < 600; i++)); do
  # The box is the window named just so; the game's own is "Harrowmere v...".
  box=$(xwininfo -root -tree 2>/dev/null | awk '/"Harrowmere": / {print $1; exit}')
  [ -n "$box" ] && break
  running || break
  nap 0.05
done
[ -n "$box" ] || fail "no message box showed why the game could not start"
grep -q "Error: game data cannot be read: $dir/bare/res/res00: " "$dir/config/harrowmere/error_log.txt" ||
  fail "error_log.txt does not name the damaged archive"
nap 0.5
import -window root "$scratch/$case_name.png"
running || fail "the game ended while its message box was shown"
window=$box
focus
timeout 10 xdotool key Return
for ((i = 0; i < 200; i++)); do
  running || break
  nap 0.05
done
running && fail "the game did not end when its message box was closed"
wait "$game_pid"
status=$?
game_pid=""
[ $status = 1 ] || fail "exit status $status, not 1"
echo "$case_name: a message box named the damaged archive, and the game ended with status 1"
echo "the game fits the small screen, and says on it why it cannot start"
