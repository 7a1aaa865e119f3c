#!/usr/bin/env bash
# play_route_x11.sh GAME DRIVER PICTURES: plays the demo game in the built program GAME the way a
# new player meets it, under an X server (xvfb-run) with SDL's X11 driver, its display on the
# driver DRIVER ("opengl3" or "software"), with keys that xdotool types into its window. The
# route: the title, a new game, the street, the shop where the heroine buys the old key, the
# cellar door it opens, "Save and quit", the title again, the saved game (the heroine where she
# was, with what she carried), "Quit". It checks the log's lines, the saved game and its backup,
# the exit status, and pictures of the window at fixed points against those in PICTURES.
#
# Every wait polls a condition (a log line, a window) with a deadline; the game logs what the
# route waits for at the debug level, which "--log-level=1" writes to its log file. On a failure
# the log is printed and the scratch directory, with the picture of the failing point, is kept.
# A picture missing from PICTURES fails too and is kept to be looked at (and copied there once
# it is right). Prints the program's peak resident memory.
set -uo pipefail

game=$1
driver=$2
pictures=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/harrowmere-play-$driver-XXXXXX")
keep=0
game_pid=""
trap 'stop_game; [ $keep = 1 ] || rm -rf "$scratch"' EXIT
user_dir="$scratch/config/harrowmere"
log="$user_dir/log.txt"
shots="$scratch/pictures"
mkdir -p "$user_dir" "$scratch/home" "$shots"
# A window of 640 by 480 at pixel scale 1 on the driver under test.
printf '[display]\ndriver=%s\nscale=1\ntarget=window\n' "$driver" >"$user_dir/config"

# Pictures of the window may differ from those in PICTURES in at most this share of their pixels
# (in hundredths of a percent), a pixel differing when a channel is more than 8% apart: the two
# drivers blend and scale alike but not to the bit, and what moves by the clock (rain, the
# title's scrolling cave, the menus' turning arrow) never stands exactly where it stood.
max_share=${PLAY_ROUTE_MAX_SHARE:-150}

# A wait that fails marks a game that is stuck, not a slow one: each deadline is the time the
# step takes on an idle machine times this, which a machine loaded with other work never reaches.
slack=10
source "${BASH_SOURCE[0]%/*}/game_driver.sh"

origin=""
step="start"

source "${BASH_SOURCE[0]%/*}/route_steps.sh"

# --- the start: the program with its own per-user directories, measured by GNU time.
step="start"
HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" \
  /usr/bin/time -v -o "$scratch/time.txt" \
  "$game" "--config-dir=$scratch/config" --log-level=1 >"$scratch/stdout" 2>"$scratch/stderr" &
timed_pid=$!
for ((i = 0; i < 200; i++)); do
  game_pid=$(pgrep -P "$timed_pid" | head -n 1)
  [ -n "$game_pid" ] && break
  nap 0.05
done
[ -n "$game_pid" ] || fail "the game did not start"
started=$SECONDS

find_window
eval "$(xdotool getwindowgeometry --shell "$window")"
origin="+$X+$Y"

step="intro"
await 'Playing cutscene .intro' 60
step="title"
hold Escape 'The title screen' 30
open_title_menu
# Menus are compared inside their frames: the frame's inner edge lets the scene behind show
# through, and the scene moves.
picture title-menu 193x135+223+177
choose 0

step="new-game"
await_window
choose 0
await_window
timeout 10 xdotool type --delay 50 Wren
set_mark
press Return
await_window
choose 1 1
await_window
choose 0
await "Entering level 'demo/street'" 60

step="street"
walk Right "Entering level 'demo/cellar'"
enter_door 2 demo/den Right

step="den-fire-magic"
walk Right "Carrying FIRE_MAGIC 1"

step="den-ledge"
# Under the purse, Z held: she jumps straight up, high enough to land on the ledge, and on from
# there, until she has the purse.
set_mark
gold_mark=$mark
for ((tries = 0; tries < 5; tries++)); do
  mark=$gold_mark
  since_mark "Carrying GOLD_COIN 50" >/dev/null && break
  go_to_column 10 10
  timeout 10 xdotool keydown z
  quietly "Carrying GOLD_COIN 50" $((2 * slack))
  timeout 10 xdotool keyup z
done
mark=$gold_mark
await "Carrying GOLD_COIN 50" 10

step="den-toad"
# Off the ledge (in column 12 she may still stand on its end, her darts passing over the toad)
# and on to two cells short of the toad (column 16), coming from the left so that she faces it;
# then flame darts, each held until the spell is ready and let go, until it dies.
go_to_column 13 14 Left
set_mark
toad_mark=$mark
for ((tries = 0; tries < 8; tries++)); do
  mark=$toad_mark
  since_mark "Monster 'toad' killed" >/dev/null && break
  at=$(column)
  ((at >= 13 && at <= 14)) || go_to_column 13 14 Left
  hold x "The heroine's spell is ready" 20
  await "The heroine casts spell" 20
  for ((i = 0; i < 40; i++)); do
    since_mark "Monster 'toad' killed" >/dev/null && break
    nap 0.05
  done
done
mark=$toad_mark
await "Monster 'toad' killed" 10
await "Corpse left at" 10
picture den-toad 640x96+0+0

step="den-back"
enter_door 0 demo/cellar Left
walk Left "Entering level 'demo/street'"
enter_door 0 demo/shop Left

step="shop"
await_window
if since_mark "Opening the sell menu" >/dev/null; then
  set_mark
  press Escape
  await_window
fi
since_mark "Opening the buy menu" >/dev/null || fail "the shop did not open its buy menu"
picture shop-buy-menu 512x72+64+208
select_to "Item cell" Right Left 4 0
# Return is the inventory key too, which closes the menu: Z confirms.
set_mark
press z
await "Carrying OLD_KEY 1" 20
await "Carrying GOLD_COIN 10" 20
set_mark
press Escape
await "Window closed" 30
enter_door 0 demo/street Left

step="cellar-door"
enter_door 1 demo/cellar Right
saved_at_door=$(last_line "Entering level 'demo/cellar'")

step="save-and-quit"
open_window Escape
await "Saved game 'Wren' in level 'demo/cellar'" 10
saved=$(last_line "Saved game 'Wren'")
picture pause-menu
choose 0
await 'The game ended; back at the title' 30
[ -f "$user_dir/Wren.harrowmere_savegame" ] || fail "there is no saved game in $user_dir"
[ -f "$user_dir/Wren.harrowmere_savegame.bak" ] || fail "there is no backup of the saved game"

step="load"
open_title_menu
choose 0
await_window
# Beside the names only: on so small an area the menu's arrow, turning with the clock, would
# count for more than the share allowed.
picture saved-games 100x40+272+224
choose 1
await "Loaded game 'Wren'" 30
loaded=$(last_line "Loaded game 'Wren'")
[ "${loaded#Loaded}" = "${saved#Saved}" ] || fail "saved as '$saved' but loaded as '$loaded'"
echo "$loaded"
for carried in "GOLD_COIN 10" "OLD_KEY 1"; do
  [[ "$loaded" =~ (carrying |, )"$carried"(,|$) ]] || fail "the loaded game does not carry $carried"
done
open_window space
picture inventory-after-load 512x72+64+208

step="quit"
set_mark
press Escape
await "Window closed" 30
open_window Escape
choose 0
await 'The game ended; back at the title' 30
open_title_menu
choose 6
for ((i = 0; i < 600; i++)); do
  running || break
  nap 0.05
done
running && fail "the game did not end after Quit"
wait "$timed_pid"
status=$?
[ $status = 0 ] || fail "the game ended with status $status"
elapsed=$((SECONDS - started))
peak=$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "$scratch/time.txt")
echo "route on $driver: ${elapsed} s, peak resident memory ${peak} KiB"
