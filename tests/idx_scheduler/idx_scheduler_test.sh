#!/usr/bin/env bash
# idx.exe scheduler install|remove|status under Wine. Against a stand-in
# for schtasks.exe ($IDXLIB_SCHTASKS): the exact words it is given, the
# task's definition (every five minutes, the path of idx), the switch set
# only after a success, a refusal reported with what it said. Then against
# Wine's own schtasks: the task is made and taken away again (Wine's has no
# /Query, so status is not asked of it). A fresh Wine prefix of the test's
# own holds the registry.
# Usage: idx_scheduler_test.sh RUNNER IDX.EXE FAKE_SCHTASKS.EXE
set -euo pipefail
runner="$1" idx="$2" fake="$3"
work="$(mktemp -d)"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix"
windows() { local path="$1"; echo "Z:${path//\//\\}"; }
log="$work/schtasks.log"
export FAKE_SCHTASKS_LOG="$(windows "$log")"

source "$(dirname "${BASH_SOURCE[0]}")/../../platform/testing/windows/idx_expect.sh" "windows scheduler"
words() { tr -d '\r' <"$log" | paste -sd'|'; }

export IDXLIB_SCHTASKS="$(windows "$fake")"
FAKE_SCHTASKS_EXIT=1 expect 3 "the fake task scheduler refuses.*schtasks exit 1\\); see its message above" scheduler install
expect 0 "^off" scheduler
rm -f "$log" "$log.xml"
expect 0 "installed the task 'idx run-due'" scheduler install
expect 0 "^on" scheduler
[[ $(words) =~ ^/Create\|/TN\|idx\ run-due\|/XML\|([^|]+)\|/F\|--$ ]] || fail "install gave: $(words)"
scratch="${BASH_REMATCH[1]}"
xml="$(iconv -f UTF-16 -t UTF-8 "$log.xml")" || fail "the task's definition is not UTF-16"
[[ $(head -c 2 "$log.xml" | od -An -tx1 | tr -d ' ') == fffe ]] || fail "no byte order mark"
grep -qF "<Command>\"$(windows "$idx")\"</Command>" <<<"$xml" || fail "no command in: $xml"
grep -qF "<Arguments>run-due</Arguments>" <<<"$xml" || fail "no run-due in: $xml"
grep -qF "<Interval>PT5M</Interval>" <<<"$xml" || fail "not every five minutes: $xml"
unix_scratch="$(winepath -u "$scratch" 2>/dev/null)"
[[ -n $unix_scratch && ! -e $unix_scratch ]] || fail "the definition file $scratch was left behind"

rm -f "$log"
expect 0 "task: 'idx run-due' of the task scheduler \(Ready\)" scheduler status
[[ $(words) == "/Query|/TN|idx run-due|/FO|LIST|--" ]] || fail "status gave: $(words)"
rm -f "$log"
FAKE_SCHTASKS_EXIT=1 expect 0 "no task 'idx run-due': nothing to remove" scheduler remove
[[ $(words) == "/Delete|/TN|idx run-due|/F|--|/Query|/TN|idx run-due|--" ]] || fail "remove gave: $(words)"
expect 0 "^off" scheduler
expect 0 "installed the task" scheduler install
expect 0 "removed the task 'idx run-due'" scheduler remove
expect 0 "^off" scheduler

unset IDXLIB_SCHTASKS
task="$WINEPREFIX/drive_c/windows/system32/tasks/idx run-due"
expect 0 "installed the task" scheduler install
[[ -f $task ]] || fail "Wine's task scheduler holds no task '$task'"
expect 0 "removed the task" scheduler remove
[[ ! -e $task ]] || fail "the task is still there after remove"
echo "windows scheduler: passed"
