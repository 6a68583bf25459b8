#!/usr/bin/env bash
# Run by hand: concurrent updates of one index with readers beside them,
# counting every run that leaves the definition changed by anything but the
# update's own time stamp, and every reader that saw a part of it.
#
#   tests/stress/definition_race.sh [IDX] [TRIALS] [FILES]
#
# IDX is the idx program (default build/release/bin/idx), TRIALS the number
# of rounds (default 20), FILES the number of files indexed (default 3000).
# In each round three workers run ten `idx update` each, back to back, so
# that updates start while others finish, and `idx show` runs meanwhile. Everything lives in a temporary folder
# with its own registry store and data folder.
set -u
idx=${1:-build/release/bin/idx}
trials=${2:-20}
files=${3:-3000}
idx=$(cd "$(dirname "$idx")" && pwd)/$(basename "$idx")
work=$(mktemp -d "${TMPDIR:-/tmp}/definition_race.XXXXXX")
trap 'rm -rf "$work"' EXIT
export IDXLIB_REGISTRY=$work/registry.db XDG_DATA_HOME=$work/data
mkdir -p "$work/docs" "$work/indexes"
for ((i = 0; i < files; ++i)); do
  printf 'word%d alpha beta gamma %d\n' "$i" "$((i * 7))" > "$work/docs/f$i.txt"
done
"$idx" create "Race notes" --location "$work/docs" --index-dir "$work/indexes" > "$work/create.out" ||
  { echo "create failed"; exit 2; }
name=$(awk '{print $3}' "$work/create.out")
ini=$work/indexes/$name/$name.ini
# What must never change: every line but the update's time stamp.
grep -v '^Last Update=' "$ini" > "$work/expected"

faulty_runs=0
busy=0
ran=0
others=0
reads=0
bad_reads=0
for ((trial = 0; trial < trials; ++trial)); do
  for ((i = 0; i < 50; ++i)); do echo "changed $trial $i" > "$work/docs/f$i.txt"; done
  pids=()
  for u in 1 2 3; do
    (
      for ((k = 0; k < 10; ++k)); do
        "$idx" update "$name" > /dev/null 2>> "$work/update$u.err"
        echo $? >> "$work/status$u"
      done
    ) &
    pids+=($!)
  done
  # Readers while the updates run.
  while kill -0 "${pids[@]}" 2> /dev/null; do
    reads=$((reads + 1))
    out=$("$idx" show "$name" 2>&1)
    if ! grep -q '^description: *Race notes$' <<< "$out" ||
       ! grep -q "^folders: *$work/docs" <<< "$out"; then
      bad_reads=$((bad_reads + 1))
    fi
  done
  wait "${pids[@]}"
  for u in 1 2 3; do
    while read -r status; do
      case $status in
        0) ran=$((ran + 1)) ;;
        5) busy=$((busy + 1)) ;;
        *) others=$((others + 1)) ;;
      esac
    done < "$work/status$u"
    rm -f "$work/status$u"
  done
  if ! grep -v '^Last Update=' "$ini" | cmp -s - "$work/expected"; then
    faulty_runs=$((faulty_runs + 1))
    grep -v '^Last Update=' "$ini" > "$work/expected"  # judge the next run on its own
  fi
done
echo "rounds: $trials (3 x 10 updates each), updates ran: $ran, busy: $busy, failed otherwise: $others"
echo "rounds that changed the definition: $faulty_runs"
echo "show calls during updates: $reads, saw a part or nothing: $bad_reads"
