#!/bin/bash
# What a user waits for: whole `idx` processes (create, update, searches)
# against what they would use without an index (`rg -l -i`), against the bare
# full-text loop (bench/engine/fts5_baseline) and against a process that
# drives the engine alone (bench/engine/engine_driver), on each corpus given
# (default: a copy of /usr/include and a generated corpus ten times larger).
# Programs run in interleaved rounds (one run of each per round), so that a
# change in the machine's load falls on all of them alike; each figure is the
# median of its rounds, wall seconds beside CPU seconds, and each table says
# the load average when it was made. Run by hand:
#
#   bench/idx_vs.sh [corpus...]
#
# Settings (environment): BENCH_BUILD_DIR (default: the "bench" preset's
# folder), BENCH_DATA_DIR (corpora, indexes, logs; default build/bench-data;
# the corpora are made under an flock on "$BENCH_DATA_DIR.lock" and reused;
# a corpus there may be a link to a folder elsewhere),
# BENCH_IDX_BEFORE (another idx, such as a build of an older main, measured
# beside this one, with its results compared), BENCH_ROUNDS (search and
# update rounds, 11), BENCH_BUILD_ROUNDS (create rounds, 3 on the first
# corpus and 1 on the others), BENCH_JOBS (build jobs, 4), BENCH_X100=1 (also
# a corpus of a hundred copies: about 12 GB of files and 6 GB of index, made
# once after the run says so and finds the room; BENCH_X100_ROUNDS search and
# update rounds there, 3). At x100 the corpus may not stay in the page cache
# beside the index: rg then reads from disk, and the table's rg column says
# what that costs on this machine.
set -u
set -f  # patterns in REQUESTS are no file names

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DATA=${BENCH_DATA_DIR:-$ROOT/build/bench-data}
ROUNDS=${BENCH_ROUNDS:-11}
JOBS=${BENCH_JOBS:-4}
BEFORE=${BENCH_IDX_BEFORE:-}

# name | idx request | rg arguments (the files that idx finds, case folded)
REQUESTS=(
  "word|mutex|-w mutex"
  "word2|socket|-w socket"
  "prefix|sock*|-w sock\\w*"
  "inner|*utex*|utex"
  "suffix|*lock|-w \\w*lock"
  "phrase|\"unsigned long int\"|-w unsigned\\s+long\\s+int"
  "boolean|socket AND mutex|AND -w socket -w mutex"
)

say() { printf '%s\n' "$*" >&2; }
die() { say "idx_vs.sh: $*"; exit 1; }

need_packages() {
  command -v rg >/dev/null && return
  [ "$(id -u)" -eq 0 ] || die "rg missing; run as root: apt-get install -y ripgrep"
  say "installing: ripgrep"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ripgrep ||
    die "apt-get install ripgrep failed"
}

build() {
  local cmd
  if [ -n "${BENCH_BUILD_DIR:-}" ]; then
    BUILD=$BENCH_BUILD_DIR
    [ -f "$BUILD/CMakeCache.txt" ] ||
      cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DIDXLIB_BUILD_BENCHMARKS=ON \
        >"$LOGS/configure.log" 2>&1 || die "configure failed, see $LOGS/configure.log"
    cmd=(cmake --build "$BUILD" -j "$JOBS" --target)
  else
    BUILD=$ROOT/build/bench
    [ -f "$BUILD/CMakeCache.txt" ] || (cd "$ROOT" && cmake --preset bench) \
      >"$LOGS/configure.log" 2>&1 || die "cmake --preset bench failed, see $LOGS/configure.log"
    cmd=(cmake --build --preset bench -j "$JOBS" --target)
  fi
  (cd "$ROOT" && "${cmd[@]}" idx dtsdll fts5_baseline engine_driver run_timed corpus_gen) \
    >"$LOGS/build.log" 2>&1 || die "building failed, see $LOGS/build.log"
  BIN=$BUILD/bin
  ENGINE=$BUILD/lib/libdtsdll.so
}

# --- samples: S[label.program.wall|cpu] collects one value per round ----------
declare -A S
# sample LABEL PROGRAM COMMAND...: one timed run, its figures added to S.
sample() {
  local label=$1 program=$2 out
  shift 2
  out=$(
    "$BIN/run_timed" --name t --runs 1 --ok-status 0,1 --log "$LOGS/$label-$program.log" \
      -- "$@" 2>>"$LOGS/$label-$program.err"
  ) || { S["$label.$program.failed"]=1; return 1; }
  local wall cpu
  wall=$(sed -n 's/.* median_s=\([^ ]*\).*/\1/p' <<<"$out")
  cpu=$(sed -n 's/.* cpu_s=\([^ ]*\).*/\1/p' <<<"$out")
  S["$label.$program.wall"]+="$wall "
  S["$label.$program.cpu"]+="$cpu "
}

median() { printf '%s\n' $1 | grep -v '^$' | sort -g | awk '{ v[NR] = $1 }
  END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

med() { median "${S[$1]:-}"; }

ratio() { # A B: A / B, or "-"
  [ -n "$1" ] && [ -n "$2" ] || { printf -- '-'; return; }
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'
}

ms() { [ -n "$1" ] && awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }' || printf -- '-'; }

load() { cut -d' ' -f1-3 /proc/loadavg; }

# --- the idx variants: each with a registry, data folder and index of its own --
VARIANTS=(idx)
declare -A IDX_OF
# use_variant DIR VARIANT: the settings of that variant for what runs next.
use_variant() {
  export IDXLIB_REGISTRY=$1/$2/registry.db XDG_DATA_HOME=$1/$2/data
}

# in_variant DIR VARIANT COMMAND...: runs COMMAND with that variant's settings.
in_variant() {
  (use_variant "$1" "$2" && shift 2 && "$@")
}

# rg_files CORPUS ARGS...: the files rg finds for one row of REQUESTS.
rg_command() {
  local corpus=$1
  shift
  if [ "$1" = AND ]; then
    # Files holding both words: the second search runs over the first's files.
    printf '%s\n' bash -c "rg -l -i -0 $2 $3 '$corpus' | xargs -0 -r rg -l -i $4 $5"
  else
    printf '%s\n' rg -l -i "$@" "$corpus"
  fi
}

measure() {
  local label=$1 corpus=$2 build_rounds=$3 ROUNDS=${4:-$ROUNDS}
  local dir=$DATA/idx-vs/$label v r
  say "== $label: $corpus"
  find -H "$corpus" -type f -exec cat {} + >/dev/null 2>&1
  R_FILES[$label]=$(find -H "$corpus" -type f | wc -l)
  R_LOAD_CREATE[$label]=$(load)
  for ((r = 1; r <= build_rounds; ++r)); do
    say "  create, round $r of $build_rounds"
    for v in "${VARIANTS[@]}"; do
      rm -rf "${dir:?}/$v"
      mkdir -p "$dir/$v/data" "$dir/$v/index"
      use_variant "$dir" "$v"
      sample "$label" "$v.create" "${IDX_OF[$v]}" create "bench $label" \
        --location "$corpus" --subfolders --index-dir "$dir/$v/index"
    done
    rm -f "$dir/fts5.db" "$dir/fts5.db-wal" "$dir/fts5.db-shm"
    sample "$label" fts5.create "$BIN/fts5_baseline" build --corpus "$corpus" --db "$dir/fts5.db"
  done
  rm -f "$dir/fts5.db" "$dir/fts5.db-wal" "$dir/fts5.db-shm"
  local engine_index
  engine_index=$(find "$dir/idx/index" -mindepth 1 -maxdepth 1 -type d | head -n 1)

  R_LOAD_UPDATE[$label]=$(load)
  say "  update, $ROUNDS rounds"
  for ((r = 1; r <= ROUNDS; ++r)); do
    for v in "${VARIANTS[@]}"; do
      use_variant "$dir" "$v"
      sample "$label" "$v.update" "${IDX_OF[$v]}" update "bench $label"
    done
    sample "$label" walk.update find -H "$corpus" -type f -printf '%s %T@\n'
  done

  R_LOAD_SEARCH[$label]=$(load)
  local row name request rg_args
  for row in "${REQUESTS[@]}"; do
    IFS='|' read -r name request rg_args <<<"$row"
    say "  search $request, $ROUNDS rounds"
    local rg_cmd
    mapfile -t rg_cmd < <(rg_command "$corpus" $rg_args)
    for ((r = 1; r <= ROUNDS; ++r)); do
      for v in "${VARIANTS[@]}"; do
        use_variant "$dir" "$v"
        sample "$label" "$v.$name" "${IDX_OF[$v]}" search "$request" \
          -i "bench $label"
      done
      sample "$label" "rg.$name" "${rg_cmd[@]}"
      [ -n "$engine_index" ] &&
        sample "$label" "engine.$name" "$BIN/engine_driver" --engine "$ENGINE" \
          --work "$dir/engine-work" --corpus "$corpus" --index "$engine_index" --runs 0 \
          search "$request"
    done
    # What each variant finds, and how often, is the same.
    R_FOUND[$label.$name]=$(in_variant "$dir" idx "${IDX_OF[idx]}" search "$request" \
      -i "bench $label" 2>/dev/null | grep found | tail -n 1)
    if [ -n "$BEFORE" ]; then
      local mine theirs
      mine=$(in_variant "$dir" idx "${IDX_OF[idx]}" search "$request" -i "bench $label" 2>&1)
      theirs=$(in_variant "$dir" before "$BEFORE" search "$request" -i "bench $label" 2>&1)
      # The index folders differ; the files and hits are to be the same.
      if [ -n "${R_FOUND[$label.$name]}" ] && [ "$mine" = "$theirs" ]; then
        R_SAME[$label.$name]=same
      else
        R_SAME[$label.$name]=DIFFERENT
      fi
    fi
  done
}

declare -A R_FILES R_LOAD_CREATE R_LOAD_UPDATE R_LOAD_SEARCH R_FOUND R_SAME

row() { printf '%-20s %10s %8s %10s %8s %10s %10s %10s\n' "$@"; }

table() {
  local label=$1 v
  printf '\n## %s: %s files\n' "$label" "${R_FILES[$label]}"
  printf '\ncreate (load %s): seconds, median of rounds\n' "${R_LOAD_CREATE[$label]}"
  row "program" "wall s" "cpu s" "wall/fts5" "cpu/fts5" "" "" ""
  local fw fc
  fw=$(med "$label.fts5.create.wall")
  fc=$(med "$label.fts5.create.cpu")
  for v in "${VARIANTS[@]}" fts5; do
    local w c
    w=$(med "$label.$v.create.wall")
    c=$(med "$label.$v.create.cpu")
    row "$v" "${w:--}" "${c:--}" "$(ratio "$w" "$fw")" "$(ratio "$c" "$fc")" "" "" ""
  done

  printf '\nupdate, nothing changed (load %s): seconds\n' "${R_LOAD_UPDATE[$label]}"
  row "program" "wall s" "cpu s" "wall/walk" "" "" "" ""
  local ww
  ww=$(med "$label.walk.update.wall")
  for v in "${VARIANTS[@]}" walk; do
    local w
    w=$(med "$label.$v.update.wall")
    row "$v" "${w:--}" "$(med "$label.$v.update.cpu")" "$(ratio "$w" "$ww")" "" "" "" ""
  done

  printf '\nsearch processes (load %s): milliseconds; "rg/idx" = times faster than rg\n' \
    "${R_LOAD_SEARCH[$label]}"
  local heads=("request" "idx ms" "idx cpu" "rg ms" "rg/idx" "engine ms" "idx/engine")
  [ -n "$BEFORE" ] && heads+=("before ms") || heads+=("")
  row "${heads[@]}"
  local row name request rg_args
  for row in "${REQUESTS[@]}"; do
    IFS='|' read -r name request rg_args <<<"$row"
    local iw ic rw ew bw
    iw=$(med "$label.idx.$name.wall")
    ic=$(med "$label.idx.$name.cpu")
    rw=$(med "$label.rg.$name.wall")
    ew=$(med "$label.engine.$name.wall")
    bw=$(med "$label.before.$name.wall")
    row "$request" "$(ms "$iw")" "$(ms "$ic")" "$(ms "$rw")" "$(ratio "$rw" "$iw")" "$(ms "$ew")" \
      "$(ratio "$iw" "$ew")" "$([ -n "$BEFORE" ] && ms "$bw")"
  done
  printf '\nfound (idx)'
  [ -n "$BEFORE" ] && printf ', and whether the other idx printed the same'
  printf '\n'
  for row in "${REQUESTS[@]}"; do
    IFS='|' read -r name request rg_args <<<"$row"
    printf '  %-22s %s %s\n' "$request" "${R_FOUND[$label.$name]:-?}" "${R_SAME[$label.$name]:-}"
  done
  if [ -n "$BEFORE" ]; then
    printf '\nbefore against this idx (before / this; above 1 = this one is faster)\n'
    for row in "create" "update" "${REQUESTS[@]}"; do
      name=${row%%|*}
      printf '  %-10s wall %s  cpu %s\n' "$name" \
        "$(ratio "$(med "$label.before.$name.wall")" "$(med "$label.idx.$name.wall")")" \
        "$(ratio "$(med "$label.before.$name.cpu")" "$(med "$label.idx.$name.cpu")")"
    done
  fi
  local failed
  failed=$(for k in "${!S[@]}"; do case $k in "$label".*.failed) printf ' %s' "${k%.failed}" ;; esac; done)
  [ -z "$failed" ] || printf '\nfailed runs (see %s):%s\n' "$LOGS" "$failed"
}

# --- main ----------------------------------------------------------------------------
mkdir -p "$DATA"
LOGS=$DATA/idx-vs/logs
mkdir -p "$LOGS"
need_packages
build
IDX_OF[idx]=$BIN/idx
if [ -n "$BEFORE" ]; then
  [ -x "$BEFORE" ] || die "BENCH_IDX_BEFORE is no program: $BEFORE"
  VARIANTS+=(before)
  IDX_OF[before]=$BEFORE
fi

CORPORA=("$@")
if [ ${#CORPORA[@]} -eq 0 ]; then
  # Other runs may share the data folder: one makes each corpus, the others
  # wait and reuse it.
  flock "$DATA.lock" bash -c '
    "$1/corpus_gen" --source /usr/include --out "$2/x1" --copies 1 >&2 &&
    "$1/corpus_gen" --source /usr/include --out "$2/x10" --copies 10 >&2' _ "$BIN" "$DATA" ||
    die "cannot make the corpora in $DATA (remove x1, x10 and their .stamp files to start over)"
  CORPORA=("$DATA/x1" "$DATA/x10")
  if [ "${BENCH_X100:-0}" = 1 ]; then
    if [ ! -f "$DATA/x100.stamp" ]; then
      free_kib=$(df -Pk "$DATA" | awk 'NR == 2 { print $4 }')
      say "making $DATA/x100: about 12 GB of files, then about 6 GB for its index"
      [ "${free_kib:-0}" -ge $((20 * 1024 * 1024)) ] ||
        die "x100 needs about 20 GB free in $DATA; $((free_kib / 1024 / 1024)) GB are"
    fi
    flock "$DATA.lock" "$BIN/corpus_gen" --source /usr/include --out "$DATA/x100" --copies 100 >&2 ||
      die "cannot make $DATA/x100 (remove it and x100.stamp to start over)"
    CORPORA+=("$DATA/x100")
  fi
fi

LABELS=()
n=0
for corpus in "${CORPORA[@]}"; do
  corpus=$(cd "$corpus" 2>/dev/null && pwd) || die "no corpus folder $corpus"
  n=$((n + 1))
  label=c$n-$(basename "$corpus")
  LABELS+=("$label")
  rounds=${BENCH_BUILD_ROUNDS:-$([ $n -eq 1 ] && echo 3 || echo 1)}
  search_rounds=$ROUNDS
  [ "$(basename "$corpus")" = x100 ] && search_rounds=${BENCH_X100_ROUNDS:-3}
  measure "$label" "$corpus" "$rounds" "$search_rounds"
done

printf '# idx against rg and the bare loop, %s, %s cores; %s\n' \
  "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(nproc)" "$(rg --version | head -n 1)"
printf 'each figure: median of %s rounds (creates: %s); one run of every program a round\n' \
  "$ROUNDS" "${BENCH_BUILD_ROUNDS:-3 on the first corpus, 1 on the others}"
[ -z "$BEFORE" ] || printf 'before: %s\n' "$BEFORE"
for label in "${LABELS[@]}"; do table "$label"; done
printf '\nlogs: %s\n' "$LOGS"
