#!/bin/sh
# Builds the "fuzz" preset and runs every fuzz program for the given number
# of seconds (default 60) on IDXLIB_FUZZ_JOBS cores (default 4). Each program
# starts from its seed corpus in fuzz/corpus/<name>/ and keeps what it finds
# in the build folder (corpus/<name>/); crashes land in artifacts/<name>/
# there. Copy a crash input into fuzz/corpus/<name>/ (as crash-<what it
# broke>) once it is mended: every test run replays that folder
# (fuzz_<name>_replay).
# IDXLIB_FUZZ_BUILD_DIR names another build folder for the preset.
set -eu

seconds=${1:-60}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${IDXLIB_FUZZ_BUILD_DIR:-$source_dir/build/fuzz}
jobs=${IDXLIB_FUZZ_JOBS:-4}

cd "$source_dir"
cmake --preset fuzz -B "$build_dir"
cmake --build "$build_dir" --target fuzzers -j "$jobs"

status=0
for program in "$build_dir"/bin/*_fuzzer; do
  name=$(basename "$program" _fuzzer)
  corpus=$build_dir/corpus/$name
  artifacts=$build_dir/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"/fuzz-*.log  # findings of earlier runs stay
  echo "== $name: $seconds s"
  # New inputs go to the first folder only: the seeds stay as they are.
  # With -jobs each worker writes fuzz-<n>.log into the current folder.
  if ! (cd "$artifacts" && "$program" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -jobs="$jobs" -workers="$jobs" -artifact_prefix="$artifacts/" \
      "$corpus" "$source_dir/fuzz/corpus/$name" >log 2>&1); then
    status=1
  fi
  grep -h "DONE" "$artifacts"/fuzz-*.log || true
  if ls "$artifacts" | grep -q -v -e '^log$' -e '^fuzz-[0-9]*\.log$'; then
    echo "   findings in $artifacts"
    status=1
  fi
done
if [ $status -eq 0 ]; then
  echo "fuzz: every program ran $seconds s without a finding"
else
  echo "fuzz: findings or failures above"
fi
exit $status
