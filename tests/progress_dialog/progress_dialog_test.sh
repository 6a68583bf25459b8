#!/usr/bin/env bash
# The library's progress dialog on a real display: a virtual X server of
# the test's own (Xvfb), a fresh Wine prefix drawing on it inside Wine's own
# desktop window (so that captions are drawn), and progress_dialog_host.exe,
# which runs a create and a rebuild without a progress callback. The host
# asks for a screenshot while the dialog is up (saved to SCREENSHOT.png) and
# for a real click on Cancel; this script answers with imagemagick's import
# and xdotool. Exit 77 (skipped) when no virtual display can be had.
# Usage: progress_dialog_test.sh RUNNER HOST.EXE SCREENSHOT.png
set -euo pipefail
runner="$1" host="$2" shot="$3"

skip() { echo "progress dialog: skipped: $*"; exit 77; }
fail() { echo "progress dialog: $*" >&2; exit 1; }
for tool in Xvfb xdotool import wineserver; do
  command -v "$tool" >/dev/null || skip "no $tool here (scripts/windows-deps installs it)"
done

work="$(mktemp -d)"
xvfb_pid="" host_pid=""
export WINEPREFIX="$work/prefix"
cleanup() {
  [[ -z $host_pid ]] || kill "$host_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of the test's own: Xvfb picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || skip "Xvfb did not start: $(tail -n 1 "$work/xvfb.log")"
  sleep 0.1
done
[[ -s $work/display ]] || skip "Xvfb gave no display"
export DISPLAY=":$(head -n 1 "$work/display")"

# The runner makes the prefix for the null display driver; this test draws
# on X, in one desktop window of Wine's.
cat >"$work/display.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="x11"

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"
EOF
"$runner" regedit /S "Z:${work//\//\\}\\display.reg"
# The desktop of the prefix's first programs drew nowhere: it ends with them.
wineserver -w

coproc HOST { "$runner" "$host" "Z:${work//\//\\}" 2>&1; }
host_pid=$HOST_PID
exec {from_host}<&"${HOST[0]}" {to_host}>&"${HOST[1]}"
rm -f "$shot"
passed=false
while IFS= read -r -t 120 line <&"$from_host"; do
  line="${line%$'\r'}"
  echo "host: $line"
  case "$line" in
    shot)
      import -display "$DISPLAY" -window root "$shot" || fail "no screenshot"
      echo done >&"$to_host" ;;
    click\ *)
      read -r _ x y <<<"$line"
      xdotool mousemove "$x" "$y" click 1 || fail "xdotool could not click"
      echo done >&"$to_host" ;;
    passed) passed=true ;;
  esac
done
status=0
wait "$host_pid" || status=$?
host_pid=""
[[ $status -eq 0 && $passed == true ]] || fail "the host ended with status $status"
[[ -s $shot ]] || fail "no screenshot in $shot"
echo "progress dialog: passed; screenshot $shot"
