#!/usr/bin/env bash
# idx.exe watch under Wine: each round starts `idx watch --once`, waits for
# its watches to be in place, changes the fixture tree from outside and
# checks that the search follows once the watcher's update has run: a file
# written into a new folder, a file rewritten, a file deleted, a folder
# renamed. The index base directory and the registry are those of the
# test's own Wine prefix.
# Usage: windows_watch_test.sh RUNNER IDX.EXE
set -euo pipefail
runner="$1" idx="$2"
work="$(mktemp -d)"
watcher=""
trap '[[ -n $watcher ]] && kill "$watcher" 2>/dev/null; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix"
mkdir -p "$work/tree/sub"
printf 'alpha\n' >"$work/tree/a.txt"
printf 'oldword\n' >"$work/tree/sub/old.txt"
printf 'goneword\n' >"$work/tree/sub/gone.txt"
tree="Z:${work//\//\\}\\tree"

source "$(dirname "${BASH_SOURCE[0]}")/../../platform/testing/windows/idx_expect.sh" "windows watch"
# round WHAT COMMAND...: runs COMMAND once the watcher watches, then waits
# for the watcher to end after its update.
round() {
  local what="$1"; shift
  "$runner" "$idx" watch --once --quiet-ms 200 >"$work/watch.out" 2>"$work/watch.err" &
  watcher=$!
  # Limits of minutes, not seconds: Wine starts slowly on a busy machine.
  for _ in $(seq 1200); do
    grep -q '^watching' "$work/watch.err" && break
    kill -0 "$watcher" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '^watching' "$work/watch.err" || fail "$what: the watcher did not start: $(cat "$work/watch.err")"
  "$@"
  local rc=0
  # An update that never comes leaves the watcher waiting: bounded here.
  for _ in $(seq 1800); do
    kill -0 "$watcher" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$watcher" 2>/dev/null; then
    fail "$what: no update after three minutes: $(cat "$work/watch.err")"
  fi
  wait "$watcher" || rc=$?
  watcher=""
  [[ $rc -eq 0 ]] || fail "$what: watch ended with $rc: $(cat "$work/watch.err")"
  grep -q '^updated index' "$work/watch.out" || fail "$what: no update: $(cat "$work/watch.out")"
}

expect 0 "" basedir "Z:${work//\//\\}\\base"
expect 0 "created index" create Watched --location "$tree" --subfolders

round "a file in a new folder" bash -c "mkdir '$work/tree/new' && printf 'newword\n' >'$work/tree/new/n.txt'"
expect 0 'new\\n\.txt' search newword
round "a file rewritten" bash -c "printf 'changedword\n' >'$work/tree/sub/old.txt'"
expect 0 'old\.txt' search changedword
expect 1 "" search oldword
round "a file deleted" rm "$work/tree/sub/gone.txt"
expect 1 "" search goneword
round "a folder renamed" mv "$work/tree/new" "$work/tree/moved"
expect 0 'moved\\n\.txt' search newword
echo "windows watch: passed"
