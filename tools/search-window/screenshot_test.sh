#!/bin/bash
# Starts idxlib-search as a user would, on a virtual X display (the xcb
# platform), over an index of a small fixture in a registry store and data
# folder of its own, with a request; the program saves a picture of itself
# once the results and the preview are shown, and quits.
#   screenshot_test.sh BIN_DIR PICTURE
# Exit 0 with PICTURE written, 77 where Xvfb is missing, 1 otherwise.
set -u
bin=$1
picture=$2
if ! command -v xvfb-run > /dev/null || ! command -v Xvfb > /dev/null; then
  echo "skipped: Xvfb is not installed (Debian: xvfb)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export IDXLIB_REGISTRY=$work/registry.db XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
mkdir -p "$work/docs/notes" "$XDG_DATA_HOME"
# A base directory of its own, not the build tree's default that other tests share.
"$bin/idx" basedir "$work/base" > /dev/null || exit 1
printf 'The walrus and the carpenter\nwere walking close at hand;\nthey wept like anything to see\nsuch quantities of sand.\n' > "$work/docs/walrus.txt"
printf '<html><body><h1>Sea notes</h1><p>A <b>walrus</b> rests on the ice.</p></body></html>\n' > "$work/docs/notes/sea.html"
{
  for i in $(seq 1 24); do
    if (( i == 8 || i == 17 )); then echo "line $i: the walrus comes back"; else echo "line $i: plain text"; fi
  done
} > "$work/docs/notes/lines.txt"
printf 'only a seal here\n' > "$work/docs/notes/seal.md"
if ! "$bin/idx" create "Sea notes" --location "$work/docs" --subfolders > "$work/create.log" 2>&1; then
  cat "$work/create.log"
  exit 1
fi
rm -f "$picture"
xvfb-run -a -s "-screen 0 1280x800x24" \
  env QT_QPA_PLATFORM=xcb IDXLIB_SEARCH_GRAB="$picture" "$bin/idxlib-search" walrus
status=$?
if (( status != 0 )); then
  echo "idxlib-search ended with status $status"
  exit 1
fi
if [[ ! -s $picture ]] || [[ $(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n') != 89504e470d0a1a0a ]]; then
  echo "no picture in $picture"
  exit 1
fi
echo "picture: $picture"
