#!/usr/bin/env bash
# idx.exe end to end under Wine, on a fixture tree of four files: create,
# search (a word, a phrase, nothing), which, delete; a file and a folder
# whose names are not ASCII are found by their words, and such a folder is
# a location of its own. Every step's exit status and output are checked;
# the index base directory and the registry are those of the test's own
# Wine prefix.
# Usage: windows_smoke_test.sh RUNNER IDX.EXE
set -euo pipefail
runner="$1" idx="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix"
# Wine takes the arguments and the names of the tree in the locale's
# character set.
export LC_ALL=C.UTF-8
folder='Café-東京' file='naïve-文書.txt'
mkdir -p "$work/tree/sub" "$work/tree/$folder"
printf 'a kiwiword budget\n' >"$work/tree/$folder/$file"
printf 'the quarterly budget review\n' >"$work/tree/notes.txt"
printf 'deadline for the budget\n' >"$work/tree/sub/plan.txt"
printf 'nothing of interest\n' >"$work/tree/sub/other.txt"
tree="Z:${work//\//\\}\\tree"

source "$(dirname "${BASH_SOURCE[0]}")/../../platform/testing/windows/idx_expect.sh" "windows smoke"

expect 0 "created index" create "Smoke notes" --location "$tree" --subfolders
expect 0 "3 files found" search budget
expect 0 "$folder\\\\$file" search kiwiword
expect 0 'notes\.txt' search '"budget review"'
expect 1 "" search zebra
expect 0 "covered outright" which "$tree\\sub\\plan.txt"
expect 0 "deleted index" delete "smoke notes"
expect 0 "created index" create "Smoke wide" --location "$tree\\$folder"
expect 0 "covered outright" which "$tree\\$folder\\$file"
expect 0 "1 file found" search kiwiword
expect 0 "deleted index" delete "smoke wide"
expect 0 "no indexes" list
echo "windows smoke: passed"
