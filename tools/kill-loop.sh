#!/usr/bin/env bash
# How much painting a kill loses, on the real program: korvane is started
# under Xvfb and openbox, level 0's layout is painted cell by cell without a
# pause, the program is killed with SIGKILL at a random moment, and the
# recovery copy it left is compared with what was painted. The next start
# offers the copy and takes it (Yes), and the copy it writes in turn must
# hold the same strokes; the round ends there.
#
# The loss of a round is the time from the first stroke the copy lacks to
# the kill (0 when the copy holds every stroke). Not part of `make test`: it
# needs a display server and takes about 20 s a round.
#
#   tools/kill-loop.sh [BUILD_DIR] [ROUNDS] [DISPLAY_NUMBER]
#
# Needs: Xvfb, openbox, xdotool; the patch comes from the benchmarks' inputs
# (`cmake --build BUILD_DIR --target cli_inputs`).
set -euo pipefail
build=${1:-build}
rounds=${2:-20}
display=:${3:-64}
korvane=$build/bin/korvane
cli=$build/bin/korvane-cli
inputs=$build/bench/cli_inputs
for f in "$korvane" "$cli" "$inputs"; do
  [ -x "$f" ] || { echo "kill-loop: $f is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb= wm= editor=
cleanup() {
  for p in $editor $wm $xvfb; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
"$inputs" "$work/original.vb" "$work/unused.orl" "$work/pack.orl" "$work/records.orl"

Xvfb "$display" -screen 0 1366x768x24 >/dev/null 2>&1 & xvfb=$!
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 & wm=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb HOME=$work/home XDG_STATE_HOME=$work/state
mkdir -p "$HOME"
recovery=$XDG_STATE_HOME/korvane/recovery

now() { date +%s.%N; }

# Walls in level 0's layout of a patch (the first resource of the pack).
walls() {
  "$cli" dump "$1" | awk '/^\[1\] level layout/ { on = 1; n = 0; next }
    on && n < 24 { n++; w += gsub(/#/, "#") } END { print w + 0 }'
}

start_editor() {
  "$korvane" "$@" >>"$work/korvane.log" 2>&1 & editor=$!
}

# The layout editor of level 0, opened from the resource list's first row.
open_layout() {
  local main
  main=$(xdotool search --sync --name 'round.orl' | head -n 1)
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $((X + 44)) $((Y + 7)) click --repeat 2 --delay 80 1
  layout=$(xdotool search --sync --name 'level layout #0' | head -n 1)
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$layout")"
  gridx=$((X + 58)) gridy=$((Y + 71))
}

worst=0
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$XDG_STATE_HOME"
  cp "$work/pack.orl" "$work/round.orl"
  before=$(walls "$work/round.orl")
  start_editor "$work/round.orl"
  open_layout
  # The even rows are all floor: each click with the Wall tool, left to
  # right and top to bottom, adds one wall.
  kill_after=$(awk -v s=$RANDOM 'BEGIN { srand(s); printf "%.2f", 0.5 + 9.5 * rand() }')
  t0=$(now)
  : >"$work/strokes"
  killed= tkill=
  for ((row = 0; row < 24; row += 2)); do
    [ -z "$killed" ] || break
    for ((col = 0; col < 24; col++)); do
      xdotool mousemove $((gridx + 16 * col + 8)) $((gridy + 16 * row + 8)) click 1
      now >>"$work/strokes"
      if awk -v a="$(now)" -v b="$t0" -v k="$kill_after" 'BEGIN { exit !(a - b >= k) }'; then
        kill -KILL "$editor"
        tkill=$(now)
        wait "$editor" 2>/dev/null || true
        killed=1
        break
      fi
    done
  done
  copy=$(ls "$recovery"/*.orl 2>/dev/null | head -n 1 || true)
  painted=$(wc -l <"$work/strokes")
  kept=0
  [ -n "$copy" ] && kept=$(($(walls "$copy") - before))
  loss=$(awk -v k="$kept" -v t="$tkill" 'NR == k + 1 { first = $1 } END {
    if (first == "") print 0; else printf "%.2f", t - first }' "$work/strokes")
  # The next start offers the copy; Yes opens it, and the program writes a
  # copy of its own before the old one goes: it must hold the same walls.
  start_editor
  recovered=no
  if timeout 10 xdotool search --sync --name 'Recover unsaved work' >/dev/null 2>&1; then
    sleep 0.3
    xdotool key alt+y # Yes is not the default button
    for ((wait = 0; wait < 20; wait++)); do
      sleep 0.25
      again=$(ls "$recovery"/*.orl 2>/dev/null | head -n 1 || true)
      if [ -n "$again" ] && [ "$again" != "$copy" ]; then
        [ $(($(walls "$again") - before)) -eq "$kept" ] && recovered=yes
        break
      fi
    done
  fi
  kill -KILL "$editor" 2>/dev/null || true
  wait "$editor" 2>/dev/null || true
  editor=
  printf 'round %2d: killed at %5.2f s, %3d strokes, %3d in the copy, lost %s s, recovered: %s\n' \
    "$round" "$(awk -v a="$tkill" -v b="$t0" 'BEGIN { print a - b }')" "$painted" "$kept" "$loss" "$recovered"
  worst=$(awk -v a="$worst" -v b="$loss" 'BEGIN { print (b > a ? b : a) }')
done
echo "worst loss: $worst s over $rounds rounds"
