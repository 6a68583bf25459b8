#!/usr/bin/env bash
# Run by hand: the long kill run. Every kill point of create, update,
# rebuild and delete (tests/kill), ROUNDS times, then the kills by the clock
# of kill_trials.sh with TRIALS kills of each operation.
#
#   tests/stress/kill_run.sh [BUILD] [ROUNDS] [TRIALS]
#
# BUILD is the build folder (default build/release), ROUNDS default 5,
# TRIALS default 200.
set -u
build=${1:-build/release}
rounds=${2:-5}
trials=${3:-200}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for ((round = 1; round <= rounds; ++round)); do
  # The points are the same each round; the engine's reading and writing
  # threads make what each kill meets differ.
  out=$(IDXLIB_KILL_POINTS=all "$build/bin/kill_kill_test" 2>&1) || status=1
  grep -E 'points,|killed at point' <<< "$out"
done
"$here/kill_trials.sh" "$build/bin/idx" "$trials" 2000 1000 || status=1
exit $status
