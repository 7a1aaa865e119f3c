#!/usr/bin/env bash
# death_x11.sh GAME DRIVER PICTURES: a death and "Try again" in the built program GAME, played as
# a player plays it under an X server (xvfb-run) with SDL's X11 driver, its display on the driver
# DRIVER ("opengl3" or "software"), with keys that xdotool types into its window.
#
# A new game; the den, where the heroine takes the fire magic; the yard, where she drowns in the
# pool; "Try again" must put her where she came into the yard, carrying the fire magic; "Save and
# quit" and the saved game loaded again: the same. Then from the yard out to the overland, on the
# dragon to the forge, where she dies in the burning pit: "Try again", "Save and quit" and the
# load must each put her at the forge's entry with what she carried. Last, "Visit Website" with an
# opener that fails: the window must say why, with the address to open by hand, and the game end
# with status 0 once the message is closed. Pictures of the window at fixed points are compared
# with those in PICTURES, as the play route's are.
set -uo pipefail

game=$1
driver=$2
pictures=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/harrowmere-death-$driver-XXXXXX")
keep=0
game_pid=""
trap 'stop_game; [ $keep = 1 ] || rm -rf "$scratch"' EXIT
user_dir="$scratch/config/harrowmere"
log="$user_dir/log.txt"
shots="$scratch/pictures"
mkdir -p "$user_dir" "$scratch/home" "$shots" "$scratch/bin"
printf '[display]\ndriver=%s\nscale=1\ntarget=window\n' "$driver" >"$user_dir/config"
# The opener the game finds on its PATH: one that fails, as xdg-open does when nothing takes the
# address.
printf '#!/bin/sh\necho "xdg-open: no method available for opening $1" >&2\nexit 3\n' \
  >"$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"

max_share=${PLAY_ROUTE_MAX_SHARE:-150}
slack=10
source "${BASH_SOURCE[0]%/*}/game_driver.sh"

origin=""
step="start"

source "${BASH_SOURCE[0]%/*}/route_steps.sh"

# The place and the things of a log line "... in level 'L'; the heroine at (X, Y) carrying ...".
where() {
  sed -E 's/.* in level /in level /' <<<"$1"
}

# snapshot_at LEVEL: waits for the save that the room's save point makes as she comes in, and
# prints where it put her and what she carried.
snapshot_at() {
  await "Saved game 'Wren' in level '$1'" 30
  where "$(last_line "Saved game 'Wren' in level '$1'")"
}

# die_and_try_again ROOM EXPECTED: once she has died, any key brings the death menu (its picture
# ROOM-death-menu); "Try again" must put her where EXPECTED says (as `where` prints it).
die_and_try_again() {
  local room=$1 expected=$2 back
  await "The heroine died" 120
  nap 1
  set_mark
  press Left
  await_window
  picture "$room-death-menu" 128x56+255+215
  choose 0
  await "Tried again in level" 30
  back=$(where "$(last_line "Tried again in level")")
  echo "back after the death: $back"
  [ "$back" = "$expected" ] || fail "Try again put her $back, not $expected"
}

# save_quit_and_load EXPECTED: "Save and quit", then the saved game loaded from the title: both
# must have her where EXPECTED says.
save_quit_and_load() {
  local expected=$1 saved loaded
  open_window Escape
  await "Saved game 'Wren' in level" 10
  saved=$(where "$(last_line "Saved game 'Wren' in level")")
  [ "$saved" = "$expected" ] || fail "saved as $saved, not $expected"
  choose 0
  await 'The game ended; back at the title' 30
  open_title_menu
  choose 0
  await_window
  choose 1
  await "Loaded game 'Wren'" 30
  loaded=$(where "$(last_line "Loaded game 'Wren'")")
  echo "loaded: $loaded"
  [ "$loaded" = "$expected" ] || fail "loaded as $loaded, not $expected"
}

# figure_step KEY: the overland figure one cell towards KEY; a short press starts a step that it
# finishes by itself. Prints the cell it came to.
figure_step() {
  local before
  matching 'The figure in cell' 0
  before=$matches
  for ((tries = 0; tries < 10; tries++)); do
    [ "$refocus" = 1 ] && focus
    timeout 10 xdotool keydown "$1" sleep 0.1 keyup "$1"
    for ((i = 0; i < 20 * slack; i++)); do
      matching 'The figure in cell' 0
      ((matches > before)) && break 2
      nap 0.05
    done
  done
  matching 'The figure in cell' 0
  ((matches > before)) || fail "the figure did not step $1"
  nap 0.3
}

# The overland figure's cell, "COLUMN ROW", as the game last logged it: where it stepped, or
# where it arrived (in pixels, 32 to a cell).
figure_cell() {
  grep -E 'The figure in cell|The heroine arrived at' "$log" | tail -n 1 |
    sed -E -e 's/.*cell \((-?[0-9]+), (-?[0-9]+)\)$/\1 \2/' \
      -e 's/.*arrived at \((-?[0-9]+), (-?[0-9]+)\)$/\1 \2 px/' |
    awk '$3 == "px" { print int($1 / 32), int($2 / 32); next } { print $1, $2 }'
}

# figure_to COLUMN ROW: steps the figure to that cell: along row 10 first, south of the lake,
# then along the column.
figure_to() {
  local x y
  for ((tries = 0; tries < 60; tries++)); do
    read -r x y <<<"$(figure_cell)"
    [ -n "$y" ] || fail "the log does not say where the figure is"
    if ((x != $1 && y < 10)); then figure_step Down
    elif ((x != $1 && y > 10)); then figure_step Up
    elif ((x < $1)); then figure_step Right
    elif ((x > $1)); then figure_step Left
    elif ((y > $2)); then figure_step Up
    elif ((y < $2)); then figure_step Down
    else return 0
    fi
  done
  fail "the figure did not come to ($1, $2)"
}

# --- the start: the program with its own per-user directories and the failing opener first on
# its PATH.
step="start"
HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" PATH="$scratch/bin:$PATH" \
  "$game" "--config-dir=$scratch/config" --log-level=1 >"$scratch/stdout" 2>"$scratch/stderr" &
game_pid=$!
started=$SECONDS
find_window
eval "$(xdotool getwindowgeometry --shell "$window")"
origin="+$X+$Y"

step="intro"
await 'Playing cutscene .intro' 60
step="title"
hold Escape 'The title screen' 30
step="new-game"
new_game_as_wren

step="den"
walk Right "Entering level 'demo/cellar'"
enter_door 2 demo/den Right
walk Right "Carrying FIRE_MAGIC 1"
enter_door 0 demo/cellar Left
walk Left "Entering level 'demo/street'"

step="yard"
walk Left "Entering level 'demo/yard'"
yard=$(snapshot_at demo/yard)
echo "the yard's save point: $yard"
[[ "$yard" == *"FIRE_MAGIC 1"* ]] || fail "she came into the yard without the fire magic: $yard"

step="pool"
# Into the pool between its walls (columns 14 and 21, as tall as the water is deep): a jump with
# Left held from the blocks by the entry, or with Right from the hill's top on its other side,
# Left or Right let go once she is over the water. A key let go late carries her over it; she
# then jumps again from the side she came to. In the water she is let sink. The log gives her
# column by her left edge, so column 20 may also be the right wall's top: only her death says
# she was in the water, and one who stands there alive jumps in again from the wall.
set_mark
for ((tries = 0; tries < 12; tries++)); do
  settle
  column_at
  if ((at >= 15 && at <= 20)); then
    quietly "The heroine died" $((20 * slack)) && break
    column_at
  fi
  if ((at >= 20)); then
    key=Left last=19
  else
    go_to_column 8 9
    key=Right last=20
  fi
  [ "$refocus" = 1 ] && focus
  timeout 10 xdotool keydown $key keydown z
  for ((i = 0; i < 60 * slack; i++)); do
    column_at
    ((at >= 15 && at <= last)) && break
    nap 0.02
  done
  timeout 10 xdotool keyup $key keyup z
done
since_mark "The heroine died" >/dev/null || fail "she did not drown in the pool (column $at)"
die_and_try_again yard "$yard"
picture yard-tried-again

step="yard-save"
save_quit_and_load "$yard"

step="overland"
enter_door 2 demo/overland Left
await "The heroine arrived at" 30
figure_to 14 4
# X pressed briefly on the dragon's cell: held on, it would land again once the dragon is up. A
# press the game missed, or one that landed it again, is made again.
for ((tries = 0; tries < 10; tries++)); do
  set_mark
  press x
  quietly "The figure takes off on the dragon" $((2 * slack)) || continue
  nap 1.5
  since_mark "The figure lands" >/dev/null || break
  await "Saved game 'Wren' in level 'demo/overland'" 30
done
since_mark "The figure takes off on the dragon" >/dev/null || fail "the figure did not take off"
since_mark "The figure lands" >/dev/null && fail "the dragon kept landing"
# On to the tower, two cells to the right, which takes a flying figure into the forge.
set_mark
for ((tries = 0; tries < 20; tries++)); do
  [ "$refocus" = 1 ] && focus
  timeout 10 xdotool keydown Right sleep 0.1 keyup Right
  quietly "Entering level 'demo/ember'" 2 && break
done
await "Entering level 'demo/ember'" 30

step="forge"
forge=$(snapshot_at demo/ember)
echo "the forge's save point: $forge"
[[ "$forge" == *"FIRE_MAGIC 1"* ]] || fail "she came into the forge without the fire magic: $forge"
go_to_column 9 9
die_and_try_again forge "$forge"

step="forge-save"
save_quit_and_load "$forge"

step="leave-game"
open_window Escape
choose 0
await 'The game ended; back at the title' 30

step="website"
open_title_menu
choose 2
await "Unable to open https://harrowmere.example/: xdg-open ended with status 3" 30
await_window
# The message's lines, without the entry beneath, whose arrow moves with the clock.
picture website-failed 530x80+55+184
set_mark
press Return
for ((i = 0; i < 600; i++)); do
  running || break
  nap 0.05
done
running && fail "the game did not end after the message"
wait "$game_pid"
status=$?
[ $status = 0 ] || fail "the game ended with status $status after Visit Website"
echo "death and website on $driver: $((SECONDS - started)) s"
