#!/usr/bin/env bash
# idx.exe on a console under Wine: idx_console_host.exe makes a console,
# interrupts a create with Ctrl-C once its progress bar shows, and checks
# the outcome. A fresh Wine prefix of the test's own holds the registry and
# the index base directory. Exit 77 (skipped) where no console can be made.
# Usage: idx_console_test.sh RUNNER HOST.EXE IDX.EXE
set -euo pipefail
runner="$1" host="$2" idx="$3"
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/files"
status=0
"$runner" "$host" "Z:${idx//\//\\}" "Z:${work//\//\\}\\files" || status=$?
exit "$status"
