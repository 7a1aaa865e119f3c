#!/usr/bin/env bash
# menu_choice_x11.sh PROBE: under an X server (xvfb-run), chooses items of the menu of
# menu_choice_probe with key presses that xdotool types into its window, and checks the index
# the probe prints for each choice. Every wait is bounded: a probe that does not answer in time
# is stopped and the case fails.
set -uo pipefail

probe=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# wait_for FILE PATTERN SECONDS PID: true once a line of FILE matches PATTERN; false after the
# time or once the process has ended without it.
wait_for() {
  local file=$1 pattern=$2 seconds=$3 pid=$4
  local tries=$((seconds * 20))
  for ((i = 0; i < tries; i++)); do
    grep -qx -- "$pattern" "$file" && return 0
    kill -0 "$pid" 2>/dev/null || { grep -qx -- "$pattern" "$file"; return; }
    sleep 0.05
  done
  return 1
}

# choose EXPECTED KEY...: one run of the probe; the keys are X key names.
choose() {
  local expected=$1
  shift
  local title="menu-choice-$$-$RANDOM"
  local out="$scratch/$title.out"
  : >"$out"
  # The probe's standard input: a line once each key is up again. Opened for reading and
  # writing, so that neither side waits for the other to open it.
  local gate="$scratch/$title.in" to_probe
  mkfifo "$gate"
  exec {to_probe}<>"$gate"
  timeout 120 "$probe" "$title" <"$gate" >"$out" 2>"$scratch/$title.err" &
  local pid=$!

  local window="" ok=1
  for ((i = 0; i < 600; i++)); do
    window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$window" ]; then
    echo "no window named $title appeared"
    ok=0
  fi
  # The game steps only while its window has the input focus; Xvfb has no window manager to
  # give it.
  if [ $ok = 1 ] && [ "$(xdotool getwindowfocus 2>/dev/null)" != "$window" ]; then
    timeout 10 xdotool windowfocus --sync "$window" || echo "windowfocus failed"
  fi
  if [ $ok = 1 ] && ! wait_for "$out" ready 60 "$pid"; then
    echo "the menu did not start"
    ok=0
  fi
  if [ $ok = 1 ]; then
    local keys=("$@")
    for ((k = 0; k < $#; k++)); do
      # Held until the step that saw it has run (a key pressed and released within one step
      # counts as a press, but not as a direction held); the probe waits in that step until
      # it hears that the key is up, so a held direction never repeats.
      timeout 10 xdotool keydown "${keys[k]}"
      wait_for_count "$out" $((k + 1)) 20 "$pid" || ok=0
      timeout 10 xdotool keyup "${keys[k]}"
      echo up >&"$to_probe"
      if [ $ok = 0 ]; then
        echo "the menu did not take key ${keys[k]}"
        break
      fi
    done
  fi

  if [ $ok = 0 ]; then
    kill "$pid" 2>/dev/null
  fi
  wait "$pid"
  local status=$?
  exec {to_probe}>&-
  local chosen
  chosen=$(grep '^chosen ' "$out" | cut -d' ' -f2)
  if [ $ok = 1 ] && [ $status = 0 ] && [ "$chosen" = "$expected" ]; then
    echo "ok: $* chose $expected"
    return 0
  fi
  echo "FAILED: $* should choose $expected; the probe exited with $status and printed:"
  cat "$out"
  echo "--- its error output:"
  tail -n 40 "$scratch/$title.err"
  return 1
}

# wait_for_count FILE N SECONDS PID: true once FILE holds N lines "took ...".
wait_for_count() {
  local file=$1 count=$2 seconds=$3 pid=$4
  for ((i = 0; i < seconds * 20; i++)); do
    [ "$(grep -c '^took ' "$file")" -ge "$count" ] && return 0
    kill -0 "$pid" 2>/dev/null || { [ "$(grep -c '^took ' "$file")" -ge "$count" ]; return; }
    sleep 0.05
  done
  return 1
}

failures=0
choose 0 Return || failures=$((failures + 1))
choose 1 Down Return || failures=$((failures + 1))
choose 2 Up Return || failures=$((failures + 1))
choose -1 Escape || failures=$((failures + 1))
exit $((failures > 0))
