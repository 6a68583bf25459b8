#!/usr/bin/env bash
# Documents nobody here wrote: the PDFs and office files of Debian
# documentation packages (texlive-latex-base-doc, asymptote-doc, gnuplot-doc;
# libreoffice-common's OpenDocument templates, python3-docx's template),
# fetched with apt-get download and unpacked into the build folder (never
# installed). Measures, one core each, sequentially:
#   - the engine's extractor worker (dtss-extract) driven over its socket as
#     the engine drives it, against pdftotext (poppler-utils) on the same PDFs:
#     files per second, text produced, peak memory;
#   - the worker on the office files;
#   - a whole idx create over all of them: files per second, peak memory of
#     idx itself (its workers are processes of their own).
# Usage: bench/documents/run.sh [BUILD_DIR]   (default build/release, built)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/release}"
work="$PWD/build/bench-documents"
mkdir -p "$work/debs" "$work/tree"
command -v pdftotext >/dev/null || apt-get install -y -qq poppler-utils >/dev/null
packages=(texlive-latex-base-doc asymptote-doc gnuplot-doc libreoffice-common python3-docx)
if [[ ! -e "$work/tree/.unpacked" ]]; then
  (cd "$work/debs" && apt-get download "${packages[@]}" >/dev/null 2>&1)
  for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$work/tree"; done
  touch "$work/tree/.unpacked"
fi
corpus="$work/corpus"
rm -rf "$corpus" && mkdir -p "$corpus/pdf" "$corpus/office"
# Real files only (the packages also hold links to their PDFs).
find "$work/tree" -type f -name '*.pdf' -exec cp -t "$corpus/pdf" --backup=numbered {} +
find "$work/tree" -type f \( -name '*.od[tsp]' -o -name '*.ot[tsp]' -o -name '*.docx' \) \
  -exec cp -t "$corpus/office" --backup=numbered {} +
mapfile -t pdfs < <(find "$corpus/pdf" -type f | sort)
mapfile -t office < <(find "$corpus/office" -type f | sort)
echo "corpus: ${#pdfs[@]} PDFs ($(du -sh "$corpus/pdf" | cut -f1)), ${#office[@]} office files ($(du -sh "$corpus/office" | cut -f1))"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

worker="$build/lib/dtss-extract"
for round in 1 2; do
  echo "-- round $round"
  echo -n "worker     PDFs:   "; python3 bench/documents/extract_rate.py worker "$worker" "${pdfs[@]}"
  echo -n "pdftotext  PDFs:   "; python3 bench/documents/extract_rate.py pdftotext "${pdfs[@]}"
  echo -n "worker     office: "; python3 bench/documents/extract_rate.py worker "$worker" "${office[@]}"
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export IDXLIB_REGISTRY="$tmp/registry.db" XDG_DATA_HOME="$tmp/data"
"$build/bin/idx" basedir "$tmp/base" >/dev/null
start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$tmp/rss" \
  "$build/bin/idx" create docs --location "$corpus" --subfolders >/dev/null 2>"$tmp/err" || true
end=$(date +%s.%N)
files=$(( ${#pdfs[@]} + ${#office[@]} ))
awk -v s="$start" -v e="$end" -v f="$files" -v rss="$(tail -1 "$tmp/rss")" \
  'BEGIN { printf "idx create: %d files in %.2f s, %.1f files/s, idx peak %.0f MiB\n", f, e - s, f / (e - s), rss / 1024 }'
grep -o "[0-9]* files\? or folders\? of index [^ ]* not read" "$tmp/err" || true
echo -n "idx search 'document': "
"$build/bin/idx" search document -i docs | grep -c . || true
