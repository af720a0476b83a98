#!/usr/bin/env bash
# Whole-process timings of korvane-cli side by side with what it is held to:
#   korvane-cli --version     against a program that only loads Qt Core (goal ≤ 1.15×)
#   korvane-cli apply, 1 MiB  against cp + sync of the same image      (goal ≤ 1.5×)
#   korvane-cli check, 42 levels against info of the same pack          (goal ≤ 1.2×)
#   korvane-cli apply in place, 1.36 M IPS records, against apply -o     (goal ≤ 1.5×)
#   korvane-cli render of a level over its last picture, against info   (goal ≤ 1.3×)
# The two commands of a pair run in turn, A B A B …, so that a machine whose
# speed drifts slows both alike; the figures are medians of wall time.
#   bench/cli_speed.sh [BUILD_DIR] [RUNS]    (after `make bench`)
set -euo pipefail
build=${1:-build}
runs=${2:-41}
cli=$build/bin/korvane-cli
floor=$build/bench/qt_core_only
inputs=$build/bench/cli_inputs
for f in "$cli" "$floor" "$inputs"; do
  [ -x "$f" ] || { echo "cli_speed: $f is missing: run 'make bench' first" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$inputs" "$work/original.vb" "$work/patch.orl" "$work/pack.orl" "$work/records.orl"
cp "$work/original.vb" "$work/rom.vb"
cp "$work/original.vb" "$work/records.vb"

# Nanoseconds one run of the command takes, its output thrown away.
run_ns() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "cli_speed: '$*' failed" >&2; exit 1; }
  end=$(date +%s%N)
  echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# compare NAME GOAL -- A... -- B...
compare() {
  local name=$1 goal=$2; shift 3
  local a=() b=()
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  run_ns "${a[@]}" >/dev/null; run_ns "${b[@]}" >/dev/null # warm-up
  local ta=() tb=() ratios=()
  for ((i = 0; i < runs; i++)); do
    ta+=("$(run_ns "${a[@]}")")
    tb+=("$(run_ns "${b[@]}")")
    ratios+=("$(awk -v x="${ta[i]}" -v y="${tb[i]}" 'BEGIN { printf "%.4f", x / y }')")
  done
  local ma mb mr
  ma=$(printf '%s\n' "${ta[@]}" | median)
  mb=$(printf '%s\n' "${tb[@]}" | median)
  mr=$(printf '%s\n' "${ratios[@]}" | median)
  awk -v n="$name" -v a="$ma" -v b="$mb" -v r="$mr" -v g="$goal" -v k="$runs" 'BEGIN {
    printf "%-28s %7.2f ms vs %7.2f ms   ratio %.2f (goal <= %s, median of %d pairs)\n", n, a / 1e6, b / 1e6, r, g, k }'
}


compare "korvane-cli --version" 1.15 -- "$cli" --version -- "$floor"
compare "korvane-cli apply (1 MiB)" 1.5 -- "$cli" apply "$work/patch.orl" "$work/rom.vb" \
  -- sh -c 'cp "$1" "$2" && sync "$2"' sh "$work/original.vb" "$work/copy.vb"
compare "korvane-cli apply -o (1 MiB)" 1.5 -- "$cli" apply "$work/patch.orl" "$work/original.vb" -o "$work/out.vb" \
  -- sh -c 'cp "$1" "$2" && sync "$2"' sh "$work/original.vb" "$work/copy.vb"
# The pack passes the check, so check exits 0 and every level is searched to
# its exit.
compare "korvane-cli check (42 levels)" 1.2 -- "$cli" check "$work/pack.orl" -- "$cli" info "$work/pack.orl"
# Every record lands below the cartridge header, so the image stays one the
# command accepts however often it is patched again.
compare "korvane-cli apply (records)" 1.5 -- "$cli" apply "$work/records.orl" "$work/records.vb" \
  -- "$cli" apply "$work/records.orl" "$work/original.vb" -o "$work/records-out.vb"
compare "korvane-cli render" 1.3 -- "$cli" render "$work/pack.orl" 1 "$work/level.png" -- "$cli" info "$work/pack.orl"
