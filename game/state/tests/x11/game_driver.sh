# game_driver.sh, sourced by the scripts that drive the built game under Xvfb with xdotool: its
# window, its end, waits on its debug log ("--log-level=1") and keys typed into its window.
#
# The sourcing script sets `game` (the program), `log` (the game's log file), `game_pid` (its process, or empty) and
# `scratch` (its directory, kept when `keep=1`), and defines `fail MESSAGE`, which reports and
# ends the script (report_failure does for most); `window` is set by
# find_window. With `refocus=1` every key first gives the window the focus again (a window of
# an earlier run may have taken it). Every deadline is its time on an idle machine times
# `slack`: a wait that fails marks a game that is stuck, not a slow one.

window=""
mark=0
: "${slack:=1}"
: "${refocus:=0}"

# The waits poll the log twenty times a second for minutes: each look is made by the shell
# itself, never by a process it starts (a tail, a grep and a sleep a look took a third of the
# processor time of a whole play test, on a machine where starting a process is dear).

# nap SECONDS: a pause without a process of its own: a read from a pipe that nothing writes to
# times out.
exec {nap_fd}<> <(:)
nap() {
  read -r -t "$1" -u "$nap_fd" _ || :
}

# read_log FROM: the log's lines after its first FROM lines into log_lines (none without a log).
read_log() {
  log_lines=()
  [ -f "$log" ] && mapfile -t -s "$1" log_lines <"$log"
  return 0
}

# matching PATTERN [FROM]: of the log's lines after its first FROM lines (the mark's by default),
# how many match the extended regular expression (in `matches`) and the last of them (in
# `last_match`, empty for none); false for none.
matching() {
  local line
  matches=0 last_match=""
  read_log "${2:-$mark}"
  for line in "${log_lines[@]}"; do
    [[ $line =~ $1 ]] && { ((++matches)); last_match=$line; }
  done
  ((matches > 0))
}

running() {
  [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null
}

# Closes the game's window as a quit request would; what does not end within 10 s is killed.
stop_game() {
  running || return 0
  kill "$game_pid" 2>/dev/null
  for ((i = 0; i < 200; i++)); do
    running || return 0
    nap 0.05
  done
  kill -KILL "$game_pid" 2>/dev/null
}

# Later waits look only at the log lines written after this point: the whole lines written so
# far (a line still being written is looked at once it ends).
set_mark() {
  local lines=()
  [ -f "$log" ] && mapfile lines <"$log"
  mark=${#lines[@]}
  ((mark > 0)) && [[ ${lines[mark - 1]} != *$'\n' ]] && mark=$((mark - 1))
  return 0
}

# The log lines since the mark that match the extended regular expression; false for none.
since_mark() {
  local line found=1
  read_log "$mark"
  for line in "${log_lines[@]}"; do
    [[ $line =~ $1 ]] && { printf '%s\n' "$line"; found=0; }
  done
  return $found
}

# await PATTERN SECONDS: until a line since the mark matches; fails after the time (times the
# slack) or once the game has ended without it.
await() {
  local pattern=$1 seconds=$(($2 * slack))
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    matching "$pattern" && return 0
    running || { matching "$pattern" && return 0; fail "the game ended before the log said /$pattern/"; }
    nap 0.05
  done
  matching "$pattern" && return 0
  fail "the log did not say /$pattern/ within $seconds s"
}

# await_window: until the window opened by the last choice or key takes input.
await_window() {
  await '^\[.*\] Window shown$' 30
}

# find_window: until the game's window appears (30 s), then gives it the focus.
find_window() {
  window=""
  for ((i = 0; i < 600; i++)); do
    window=$(xdotool search --name '^Harrowmere' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    running || break
    nap 0.05
  done
  [ -n "$window" ] || fail "no window of the game appeared"
  focus
}

# Xvfb has no window manager to give the window the focus, and the game steps only with it.
focus() {
  if [ "$(xdotool getwindowfocus 2>/dev/null)" != "$window" ]; then
    timeout 10 xdotool windowfocus --sync "$window" >/dev/null 2>&1 || echo "windowfocus failed"
  fi
}

# press KEY: a short press, as a hand makes it (a press whose down and up a step reads at once
# counts as well). One xdotool times it: a second one to let go could start seconds later on a
# loaded machine, and the key still held would reach the screen the press leads to.
press() {
  [ "$refocus" = 1 ] && focus
  timeout 10 xdotool keydown "$1" sleep 0.3 keyup "$1"
}

# hold KEY PATTERN SECONDS: holds the key down until the log says PATTERN (seconds times the
# slack). A window that opens meanwhile takes only fresh presses and closes only once the key is
# let go, so the key is let go and pressed again for each one, and again every few seconds
# while the log stays put after one: a step of a loaded machine that reads the key's up and down
# at once sees it still held.
hold() {
  local key=$1 pattern=$2 seconds=$(($3 * slack))
  local deadline=$((SECONDS + seconds))
  set_mark
  [ "$refocus" = 1 ] && focus
  timeout 10 xdotool keydown "$key"
  local ok=0 windows=0 shown line count=0 seen=0 repress=0 gap=0 pressed_again=0
  local window_line='^\[.*\] Window (shown|closed)$' shown_line='^\[.*\] Window shown$'
  # A window the game showed before the mark (on a loaded machine, while the last wait was
  # still looking) counts as shown since: it too waits for the key to be let go.
  read_log 0
  for line in "${log_lines[@]:0:mark}"; do
    [[ $line =~ $window_line ]] && windows=$line
  done
  [[ $windows == *shown ]] && windows=-1 || windows=0
  while ((SECONDS < deadline)); do
    # One reading of the log for both questions: a window that is itself the goal must not be
    # taken for one that wants a fresh press.
    read_log "$mark"
    for line in "${log_lines[@]}"; do
      [[ $line =~ $pattern ]] && { ok=1; break 2; }
    done
    running || break
    shown=0
    for line in "${log_lines[@]}"; do
      [[ $line =~ $shown_line ]] && ((++shown))
    done
    # At least 1, as a count of the lines of an empty text was.
    count=${#log_lines[@]}
    ((count > 0)) || count=1
    ((count > seen)) && { seen=$count; repress=$((SECONDS + 2 * slack)); }
    if ((shown > windows)) || ((pressed_again && SECONDS >= repress)); then
      # A press that changed nothing may have gone to another window.
      ((shown > windows)) || focus
      windows=$shown
      pressed_again=1
      # Each time let go longer: a step, or a busy X server, that reads the up and the down at
      # once sees the key still held.
      ((gap < 20)) && gap=$((gap + 3))
      timeout 10 xdotool keyup "$key" sleep "$((gap / 10)).$((gap % 10))" keydown "$key"
      repress=$((SECONDS + 2 * slack + gap / 10))
    fi
    nap 0.05
  done
  matching "$pattern" && ok=1
  timeout 10 xdotool keyup "$key"
  [ $ok = 1 ] || fail "holding $key, the log did not say /$pattern/ within $seconds s (the focus on $(xdotool getwindowfocus 2>/dev/null), the game's window $window)"
}

# select_to KIND FORWARD BACKWARD TARGET AT: moves a selection logged as "KIND N selected" from
# AT to TARGET with the keys FORWARD and BACKWARD, a press at a time: a held key repeats, and on a
# loaded machine it is let go late and carries the selection past the target. A press is shorter
# than the 16 ticks after which a key repeats, even when the game catches up on ticks it is
# behind; one the game takes late shows in a later selection, one it takes as no press at all (down
# and up read at once) in none, and the last selection logged says where it is.
select_to() {
  local kind=$1 forward=$2 backward=$3 target=$4 at=$5 key count pressed=0
  local selected="$kind [0-9]+ selected" number="$kind ([0-9]+) selected"
  set_mark
  for ((tries = 0; tries < 40; tries++)); do
    matching "$selected"
    count=$matches
    if [ "$at" = "$target" ]; then
      # Where it stays, once a press taken late has shown.
      ((pressed)) && nap 0.5
      matching "$selected"
      [ "$matches" = "$count" ] && return 0
    else
      pressed=1
      key=$forward
      [ "$at" -gt "$target" ] && key=$backward
      [ "$refocus" = 1 ] && focus
      timeout 10 xdotool keydown "$key" sleep 0.12 keyup "$key"
      for ((i = 0; i < 6 * slack; i++)); do
        matching "$selected"
        [ "$matches" = "$count" ] || break
        nap 0.05
      done
    fi
    matching "$selected"
    [[ $last_match =~ $number ]] && at=${BASH_REMATCH[1]}
  done
  fail "$kind $target could not be selected"
}

# choose ITEM [FIRST]: in the menu just shown, with item FIRST (default 0) selected, chooses item
# ITEM (from 0). Later waits look at what follows the choice.
choose() {
  select_to "Menu item" Down Up "$1" "${2:-0}"
  set_mark
  press Return
}

# report_failure WHERE MESSAGE STDERR: what a failing script says before it ends: the message, a
# picture of the screen (where ImageMagick's import is there), the end of the game's log and of
# its error output (the file STDERR); the scratch directory is kept.
report_failure() {
  echo "FAILED ($1): $2"
  keep=1
  import -window root "$scratch/failed-$1.png" 2>/dev/null &&
    echo "The screen at the failing point: $scratch/failed-$1.png"
  echo "--- the game's log ($log):"
  [ -f "$log" ] && tail -n 40 "$log"
  echo "--- its error output:"
  tail -n 20 "$3"
  echo "Everything the run left is in $scratch"
  exit 1
}

# window_geometry WINDOW: its place and size as "X Y WIDTH HEIGHT".
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# open_title_menu: on the title screen, until its menu takes input. The title opens it while a
# key is held; Left, which the menu does not take, cannot close it again or choose in it however
# late the key is let go, and a menu that a key let go late opened already counts.
open_title_menu() {
  local deadline=$((SECONDS + 30 * slack))
  [ "$refocus" = 1 ] && focus
  timeout 10 xdotool keydown Left
  until matching '\] (The title screen|The game ended; back at the title|Window (shown|closed))$' 0 &&
    [[ $last_match == *'Window shown' ]]; do
    ((SECONDS < deadline)) && running || {
      timeout 10 xdotool keyup Left
      fail "the title did not open its menu within $((30 * slack)) s"
    }
    nap 0.05
  done
  timeout 10 xdotool keyup Left
}

# new_game_as_wren: from the title screen, a new game named "Wren" on the difficulty and chapter
# offered first, until the heroine stands in the street.
new_game_as_wren() {
  open_title_menu
  choose 0
  await_window
  choose 0
  await_window
  timeout 10 xdotool type --delay 50 Wren
  set_mark
  press Return
  await_window
  choose 0
  await_window
  choose 0
  await "Entering level 'demo/street'" 60
  nap 1
}

# start_case DRIVER TARGET: the program in a directory of the case's own ($scratch/$case_name),
# its settings naming the display driver and target ("window", "full screen"), until the intro
# plays.
start_case() {
  local dir="$scratch/$case_name"
  log="$dir/config/harrowmere/log.txt"
  mkdir -p "$dir/config/harrowmere" "$dir/home"
  printf '[display]\ndriver=%s\nscale=1\ntarget=%s\n' "$1" "$2" >"$dir/config/harrowmere/config"
  HOME="$dir/home" XDG_DATA_HOME="$dir/home/.local/share" \
    "$game" "--config-dir=$dir/config" --log-level=1 >"$dir/stdout" 2>"$dir/stderr" &
  game_pid=$!
  mark=0
  find_window
  await 'Playing cutscene .intro' 60
}
