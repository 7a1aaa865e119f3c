# route_steps.sh, sourced after game_driver.sh by the scripts that walk the heroine through the
# demo's rooms in the built game under Xvfb: pictures of the window, walks, doors and columns, by
# what the game's debug log says, and `fail`, which game_driver.sh's waits call.
#
# The sourcing script sets, besides what game_driver.sh wants, `pictures` (the folder of the
# pictures to compare with), `shots` (where the window's pictures are kept), `origin` (the
# window's place on the screen, "+X+Y", once it is known), `max_share` and `step`.

# fail WHY: says where the run failed and why, keeps what it left, with the window's picture and
# the ends of the game's log and error output, and ends the script.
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
      nap 0.2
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
    matching "$pattern" && return 0
    running || return 1
    nap 0.05
  done
  return 1
}

# The door the heroine stands at, as the game last logged it: "door N" or "no door".
underfoot() {
  matching 'The heroine at (door [0-9]+|no door)$' 0
  [ -n "$last_match" ] && echo "${last_match##*The heroine at }"
  return 0
}

# The column she stands in, as the game last logged it, in `at` (empty while none is logged).
column_at() {
  matching 'The heroine in column -?[0-9]+$' 0
  at=""
  [ -n "$last_match" ] && at=${last_match##* column }
  return 0
}

# The same, printed.
column() {
  local at
  column_at
  [ -n "$at" ] && echo "$at"
  return 0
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
  local seen
  matching 'The heroine in column' 0
  seen=$matches
  for ((i = 0; i < 100; i++)); do
    nap 0.3
    matching 'The heroine in column' 0
    [ "$matches" = "$seen" ] && return 0
    seen=$matches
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
    column_at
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
  matching "$1" 0
  [ -n "$last_match" ] && echo "${last_match#\[*\] }"
  return 0
}

