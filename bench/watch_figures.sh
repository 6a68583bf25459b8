#!/bin/bash
# The figures of `idx watch`, measured by hand (not in CI):
#  1. the time from a file saved to it being found by a search, over
#     BENCH_CHANGES changes (default 100) one after another, each waited
#     for, with the default quiet time and with --quiet-ms 200: median and
#     worst; the index holds /usr/include beside the folder written to, so
#     every update walks a real tree;
#  2. the CPU seconds the watcher uses idle for a minute over /usr/include;
#  3. the memory of the watcher holding the watches of every folder of
#     /usr (an index of /usr that takes no file type, so that making it is
#     only a walk).
#
#   bench/watch_figures.sh
#
# Settings (environment): BENCH_IDX (default: the release preset's idx),
# BENCH_CHANGES (100), BENCH_IDLE_SECONDS (60).
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
IDX=${BENCH_IDX:-$ROOT/build/release/bin/idx}
CHANGES=${BENCH_CHANGES:-100}
IDLE=${BENCH_IDLE_SECONDS:-60}
WORK=$(mktemp -d)
export IDXLIB_REGISTRY=$WORK/registry.db XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config
WATCHER=
trap '[ -n "$WATCHER" ] && kill "$WATCHER" 2>/dev/null; wait; rm -rf "$WORK"' EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits until file $1 holds at least $2 lines with "updated index".
wait_updates() {
  while [ "$(grep -c 'updated index' "$1")" -lt "$2" ]; do sleep 0.01; done
}

start_watch() {  # output file, then the arguments of idx watch
  local out=$1
  shift
  "$IDX" watch "$@" >"$out" 2>&1 &
  WATCHER=$!
  until grep -q '^watching' "$out"; do sleep 0.05; done
}

stop_watch() { kill "$WATCHER"; wait "$WATCHER" 2>/dev/null; WATCHER=; }

# Prints "median worst" of the numbers on stdin.
median_worst() { sort -n | awk '{ v[NR] = $1 } END { printf "%d %d\n", v[int((NR + 1) / 2)], v[NR] }'; }

"$IDX" basedir "$WORK/base" >/dev/null
mkdir -p "$WORK/scratch"
"$IDX" create "include" --location /usr/include --location "$WORK/scratch" --subfolders >/dev/null ||
  exit 1
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

for quiet in 1500 200; do
  start_watch "$WORK/watch-$quiet.out" --quiet-ms "$quiet" include
  : >"$WORK/latency-$quiet"
  for i in $(seq 1 "$CHANGES"); do
    word="latency${quiet}x${i}zz"
    start=$(now_ms)
    echo "$word" >"$WORK/scratch/f$i-$quiet.txt"
    wait_updates "$WORK/watch-$quiet.out" "$i"
    "$IDX" search "$word" -i include >/dev/null || echo "not found: $word" >&2
    echo $(( $(now_ms) - start )) >>"$WORK/latency-$quiet"
  done
  read -r median worst < <(median_worst <"$WORK/latency-$quiet")
  echo "saved to found, quiet $quiet ms, $CHANGES changes: median $median ms, worst $worst ms"
  stop_watch
done

start_watch "$WORK/watch-idle.out" include
folders=$(sed -n 's/^watching \([0-9]*\) folders.*/\1/p' "$WORK/watch-idle.out")
ticks() { awk '{ print $14 + $15 }' "/proc/$WATCHER/stat"; }
before=$(ticks)
sleep "$IDLE"
after=$(ticks)
echo "idle $IDLE s over /usr/include ($folders folders): $(awk -v t=$(( after - before )) \
  -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz }') CPU seconds"
stop_watch

"$IDX" create "usr" --location /usr --subfolders --types '*.no-such-type' >/dev/null || exit 1
start_watch "$WORK/watch-usr.out" usr
grep -E '^watching|warning' "$WORK/watch-usr.out"
grep -E 'VmRSS|VmHWM' "/proc/$WATCHER/status" | tr -s ' \t' ' '
stop_watch
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
