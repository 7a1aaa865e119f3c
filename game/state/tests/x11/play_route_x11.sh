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

fail() {
  echo "FAILED at step '$step': $*"
  keep=1
  local shot="$shots/failed-$step.png"
  if [ -n "$origin" ] && import -window root -crop "640x480$origin" +repage "$shot" 2>/dev/null; then
    echo "The window at the failing point: $shot"
  fi
  echo "--- the game's log ($log):"
  [ -f "$log" ] && tail -n 60 "$log"
  echo "--- its error output:"
  tail -n 20 "$scratch/stderr"
  echo "Everything the run left is in $scratch"
  exit 1
}

# open_window KEY: presses the key and waits for the window (menu, dialog) it opens to take input.
open_window() {
  set_mark
  press "$1"
  await_window
}

# picture NAME [AREA]: the window now, kept as NAME.png, compared with PICTURES/NAME.png, whole or
# within AREA (WIDTHxHEIGHT+X+Y of the window).
picture() {
  local name=$1 area=${2:-640x480+0+0}
  local seen="$shots/$name.png"
  import -window root -crop "640x480$origin" +repage "$seen" || fail "no picture of the window"
  local expected="$pictures/$name.png"
  if [ ! -f "$expected" ]; then
    if [ -n "${PLAY_ROUTE_COLLECT:-}" ]; then
      # While a route is being made: the pictures are gathered to be looked at, not compared.
      echo "picture $name: none to compare with, kept as $seen"
      keep=1
      return 0
    fi
    step="picture-$name"
    fail "there is no picture $expected to compare with; the window showed $seen"
  fi
  local size=${area%%+*}
  local pixels=$((${size%x*} * ${size#*x}))
  local differing share deadline=$((SECONDS + 2 * slack))
  # The game logs a window as shown before it draws it, and a loaded machine draws it frames
  # later: the window is taken again until it matches or that time has passed.
  while :; do
    differing=$(compare -metric AE -fuzz 8% "$seen[$area]" "$expected[$area]" null: 2>&1)
    [[ "$differing" =~ ^[0-9]+$ ]] || fail "cannot compare $seen with $expected: $differing"
    share=$((differing * 10000 / pixels))
    [ "$share" -le "$max_share" ] || ((SECONDS >= deadline)) || {
      sleep 0.2
      import -window root -crop "640x480$origin" +repage "$seen" || fail "no picture of the window"
      continue
    }
    break
  done
  printf 'picture %s (%s): %d pixels differ, %d.%02d%%\n' "$name" "$area" "$differing" \
    $((share / 100)) $((share % 100))
  [ "$share" -le "$max_share" ] || { step="picture-$name"; fail "the window differs from $expected in $differing pixels"; }
}

# walk KEY PATTERN [SECONDS]: walks (holds the direction) until the log says PATTERN.
walk() {
  hold "$1" "$2" "${3:-60}"
}

# quietly PATTERN SECONDS: whether a line since the mark matches within the time.
quietly() {
  local pattern=$1 seconds=$2
  for ((i = 0; i < seconds * 20; i++)); do
    since_mark "$pattern" >/dev/null && return 0
    running || return 1
    sleep 0.05
  done
  return 1
}

# The door the heroine stands at, as the game last logged it: "door N" or "no door".
underfoot() {
  grep -E 'The heroine at (door [0-9]+|no door)$' "$log" | tail -n 1 | sed -E 's/.*The heroine at //'
}

# The column she stands in, as the game last logged it.
column() {
  grep -E 'The heroine in column -?[0-9]+$' "$log" | tail -n 1 | sed -E 's/.* column //'
}

# The column of door N in the level she is in, as the log saw her leave it last: a door takes
# one cell, and she comes to it and leaves it in ticks that change her column too, the door
# logged first. Empty while she has not passed it since she came into the level.
door_column() {
  awk -v door="The heroine at door $1\$" '
    / Entering level / { found = ""; at = 0 }
    / The heroine in column -?[0-9]+$/ { column = $NF }
    / The heroine at (door [0-9]+|no door)$/ { if (at) found = column; at = $0 ~ door }
    END { print found }' "$log"
}

# Until she has come to rest: her column the same in the log for 0.3 s. A loaded machine may
# take a key later still; where it leaves her then shows in the next look.
settle() {
  local seen now
  seen=$(grep -c 'The heroine in column' "$log")
  for ((i = 0; i < 100; i++)); do
    sleep 0.3
    now=$(grep -c 'The heroine in column' "$log")
    [ "$now" = "$seen" ] && return 0
    seen=$now
  done
}

# go_to_column FIRST LAST [Left]: walks her until she stands in a column from FIRST to LAST, by
# where the log puts her, not by when a key is let go: a loaded machine takes the release late
# and she walks on meanwhile. Each step is one press that xdotool itself times, of a column less
# than she is off (a column is 8 ticks at a walk, 0.16 s) or, a column off, of a few ticks, far
# less than a column; then she comes to rest and the log says where she is, so that a press
# taken long or not at all costs only another. With Left she comes in from the left, facing
# right: from within the columns or past them she goes back to their left first.
go_to_column() {
  local first=$1 last=$2 from=${3:-} at key off hold entered=1
  [ "$from" = Left ] && entered=0
  for ((tries = 0; tries < 100; tries++)); do
    settle
    at=$(column)
    [ -n "$at" ] || fail "the log does not say in which column she is"
    if ((at < first)); then
      key=Right off=$((first - at)) entered=1
    elif ((at > last)); then
      key=Left off=$((at - last))
      [ "$from" = Left ] && entered=0
    elif ((entered)); then
      return 0
    else
      key=Left off=$((at - first + 1))
    fi
    # Hundredths of a second.
    hold=$(((off - 1) * 16))
    ((hold > 0)) || hold=8
    timeout 10 xdotool keydown $key sleep "$(printf '%d.%02d' $((hold / 100)) $((hold % 100)))" keyup $key
  done
  fail "she did not come to columns $first to $last"
}

# enter_door N LEVEL DIRECTION: goes through door N ("up") into LEVEL. Unless she stands at the
# door, she walks in DIRECTION a few columns a press until the log puts her there or has seen her
# pass it, and then goes back to its column: a key held until the log says she is there is let go
# seconds late on a loaded machine, and she walked past the door and out of the level. Up is held
# until the door opens or a loaded machine's time for it has passed: the door wants Up held in a
# tick, and a short press falls between two of the game's reads when they come seconds apart.
enter_door() {
  local number=$1 level=$2 direction=$3 door opened
  for ((tries = 0; tries < 100; tries++)); do
    settle
    if [ "$(underfoot)" != "door $number" ]; then
      door=$(door_column "$number")
      if [ -z "$door" ]; then
        [ "$refocus" = 1 ] && focus
        timeout 10 xdotool keydown "$direction" sleep 0.48 keyup "$direction"
        continue
      fi
      go_to_column "$door" "$door"
      [ "$(underfoot)" = "door $number" ] || continue
    fi
    set_mark
    timeout 10 xdotool keydown Up
    quietly "Door $number opened" $((2 * slack))
    opened=$?
    timeout 10 xdotool keyup Up
    if [ $opened = 0 ]; then
      await "Entering level '$level'" 30
      return 0
    fi
  done
  fail "she did not go through door $number"
}

# The last log line matching the pattern, without its stamp.
last_line() {
  grep -E -- "$1" "$log" | tail -n 1 | sed -E 's/^\[[^]]*\] //'
}

# --- the start: the program with its own per-user directories, measured by GNU time.
step="start"
HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" \
  /usr/bin/time -v -o "$scratch/time.txt" \
  "$game" "--config-dir=$scratch/config" --log-level=1 >"$scratch/stdout" 2>"$scratch/stderr" &
timed_pid=$!
for ((i = 0; i < 200; i++)); do
  game_pid=$(pgrep -P "$timed_pid" | head -n 1)
  [ -n "$game_pid" ] && break
  sleep 0.05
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
    sleep 0.05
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
  sleep 0.05
done
running && fail "the game did not end after Quit"
wait "$timed_pid"
status=$?
[ $status = 0 ] || fail "the game ended with status $status"
elapsed=$((SECONDS - started))
peak=$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "$scratch/time.txt")
echo "route on $driver: ${elapsed} s, peak resident memory ${peak} KiB"
