#!/bin/bash
# Benchmarks the text-retrieval engine against baselines measured in the same
# run, on each corpus given (default: a copy of /usr/include and a generated
# corpus ten times larger), and prints one table of ratios. Run by hand:
#
#   bench/engine/run.sh [corpus...]
#
# Settings (environment): BENCH_BUILD_DIR (default: the "bench" preset's
# folder), BENCH_DATA_DIR (corpora, indexes, logs; default build/bench-data),
# BENCH_ENGINE (the engine library; default beside the build's other
# libraries), BENCH_RECOLL=first|all|none (which corpora the comparison
# indexer runs on; default first), BENCH_RUNS (searches per median, 20),
# BENCH_RG_RUNS (runs of each outside program per median, 10), BENCH_JOBS
# (build jobs, 4), BENCH_TOUCH=1 (allow touching 10 files of a corpus this
# script did not generate). See README.md beside this script.
set -u

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HERE=$ROOT/bench/engine
DATA=${BENCH_DATA_DIR:-$ROOT/build/bench-data}
RUNS=${BENCH_RUNS:-20}
RG_RUNS=${BENCH_RG_RUNS:-10}
SCAN_RUNS=${BENCH_SCAN_RUNS:-3}
UPDATE_RUNS=${BENCH_UPDATE_RUNS:-3}
RECOLL_ON=${BENCH_RECOLL:-first}
JOBS=${BENCH_JOBS:-4}
WORD=${BENCH_WORD:-mutex}
PATTERN='*utex*'
PHRASE='"unsigned long int"'
RG_PATTERN=utex
RG_PHRASE='unsigned\s+long\s+int'

say() { printf '%s\n' "$*" >&2; }
die() { say "run.sh: $*"; exit 1; }

# --- what the benchmark needs from Debian ----------------------------------
need_packages() {
  local missing=() pkg
  command -v dpkg-query >/dev/null || { say "no dpkg-query: not checking packages"; return; }
  for pkg in cmake make g++ libsqlite3-dev zlib1g-dev libzstd-dev libgtest-dev libgmock-dev \
             libbenchmark-dev ripgrep recoll; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return
  if [ "$(id -u)" -eq 0 ]; then
    say "installing: ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" ||
      die "apt-get install failed"
  else
    die "missing packages; run as root: apt-get install -y ${missing[*]}"
  fi
}

# --- build --------------------------------------------------------------------
TOOLS=(fts5_baseline engine_driver run_timed corpus_gen)
build() {
  local build_cmd
  if [ -n "${BENCH_BUILD_DIR:-}" ]; then
    BUILD=$BENCH_BUILD_DIR
    [ -f "$BUILD/CMakeCache.txt" ] ||
      cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DIDXLIB_BUILD_BENCHMARKS=ON \
        >"$LOGS/configure.log" 2>&1 || die "configure failed, see $LOGS/configure.log"
    build_cmd=(cmake --build "$BUILD" -j "$JOBS" --target)
  else
    BUILD=$ROOT/build/bench
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
      (cd "$ROOT" && cmake --preset bench) >"$LOGS/configure.log" 2>&1 ||
        die "cmake --preset bench failed, see $LOGS/configure.log"
    fi
    build_cmd=(cmake --build --preset bench -j "$JOBS" --target)
  fi
  # Only what the benchmark runs is built, so that an unrelated target that
  # does not build cannot hold it up; the engine's failure is reported apart.
  (cd "$ROOT" && "${build_cmd[@]}" "${TOOLS[@]}") >"$LOGS/build.log" 2>&1 ||
    die "building the benchmark tools failed, see $LOGS/build.log"
  ENGINE_BUILT=1
  (cd "$ROOT" && "${build_cmd[@]}" dtsdll) >"$LOGS/build-engine.log" 2>&1 || {
    ENGINE_BUILT=0
    say "the engine did not build, see $LOGS/build-engine.log"
  }
  BIN=$BUILD/bin
  ENGINE=${BENCH_ENGINE:-$BUILD/lib/libdtsdll.so}
}

# --- results: "RESULT name key=value ..." lines kept as R[label.name.key] ------
declare -A R
record() {
  local label=$1 file=$2 tag name rest kv
  while read -r tag name rest; do
    [ "$tag" = RESULT ] || continue
    for kv in $rest; do R["$label.$name.${kv%%=*}"]=${kv#*=}; done
  done <"$file"
}

# step LABEL STEP COMMAND...: runs one measured step, output in the logs.
step() {
  local label=$1 name=$2 out err
  shift 2
  out=$LOGS/$label-$name.out
  err=$LOGS/$label-$name.err
  printf '  %-22s ' "$name" >&2
  "$@" >"$out" 2>"$err"
  local status=$?
  if [ $status -eq 0 ]; then
    record "$label" "$out"
    say ok
    return 0
  fi
  # The engine's last message says most; else the last line of the errors.
  local why
  why=$(grep '^MESSAGE' "$err" | tail -n 1 | cut -c9-)
  [ -n "$why" ] || why=$(grep -v '^MESSAGE' "$err" | tail -n 1)
  R["$label.failed.$name"]="${why:-exit status $status} (log: $err)"
  say "FAILED: ${why:-exit status $status}"
  return 1
}

get() { printf '%s' "${R[$1]:-}"; }

# x VALUE: "VALUEx", or nothing without a value.
x() { [ -z "$1" ] || printf '%sx' "$1"; }

# calc EXPR VAR=VALUE...: floating-point arithmetic; empty when an input is
# missing or the result is undefined.
calc() {
  local expr=$1 assign=()
  shift
  local a
  for a in "$@"; do
    [ -n "${a#*=}" ] || return 0
    assign+=(-v "$a")
  done
  awk "${assign[@]}" "BEGIN { r = ($expr); printf \"%.4g\", r }" 2>/dev/null
}

median() { printf '%s\n' "$@" | grep -v '^$' | sort -g | awk '{ v[NR] = $1 }
  END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# --- measurements of one corpus ----------------------------------------------
measure() {
  local label=$1 corpus=$2 use_recoll=$3
  local dir=$DATA/run/$label
  mkdir -p "$dir"
  say "== $label: $corpus"
  # Warm cache for every program alike.
  find "$corpus" -type f -exec cat {} + >/dev/null 2>&1

  step "$label" fts5-content "$BIN/fts5_baseline" build --corpus "$corpus" --db "$dir/fts5-content.db"
  step "$label" fts5-contentless "$BIN/fts5_baseline" build --corpus "$corpus" \
    --db "$dir/fts5-contentless.db" --contentless
  rm -f "$dir/fts5-contentless.db"
  step "$label" fts5-glob "$BIN/fts5_baseline" glob --db "$dir/fts5-content.db" \
    --pattern "$PATTERN" --runs "$RG_RUNS"
  rm -f "$dir/fts5-content.db"

  local rg_args=(--runs "$RG_RUNS" --warmup 1 --ok-status "0,1" --)
  step "$label" rg-word "$BIN/run_timed" --name rg.word "${rg_args[@]}" rg -l -i "$WORD" "$corpus"
  step "$label" rg-pattern "$BIN/run_timed" --name rg.pattern "${rg_args[@]}" \
    rg -l -i "$RG_PATTERN" "$corpus"
  step "$label" rg-phrase "$BIN/run_timed" --name rg.phrase "${rg_args[@]}" \
    rg -l -i "$RG_PHRASE" "$corpus"

  if [ "$use_recoll" = 1 ]; then
    local conf=$dir/recoll
    rm -rf "$conf"
    mkdir -p "$conf"
    cp "$HERE/recoll/mimemap" "$conf/"
    sed "s|^topdirs *=.*|topdirs = $corpus|" "$HERE/recoll/recoll.conf" >"$conf/recoll.conf"
    step "$label" recoll-create "$BIN/run_timed" --name recoll.create --log "$conf/index.log" \
      -- recollindex -c "$conf" &&
      R["$label.recoll.index_bytes"]=$(du -sb "$conf/xapiandb" | cut -f1)
    step "$label" recoll-update "$BIN/run_timed" --name recoll.update --runs "$UPDATE_RUNS" \
      --log "$conf/index.log" -- recollindex -c "$conf"
    rm -rf "$conf"
  fi

  # A stale library from an earlier build is not measured in place of one
  # that failed to build; BENCH_ENGINE names one on purpose.
  if [ "$ENGINE_BUILT" = 1 ] || [ -n "${BENCH_ENGINE:-}" ]; then
    local drv=("$BIN/engine_driver" --engine "$ENGINE" --work "$dir/engine-work"
               --corpus "$corpus" --index "$dir/engine-index")
    rm -rf "$dir/engine-index" "$dir/engine-work"
    step "$label" engine-info "${drv[@]}" info
    if step "$label" engine-create "${drv[@]}" create; then
      local i nothing=() touched=() walks=() peaks=()
      # Each update beside a stat walk of the same files, interleaved.
      for ((i = 1; i <= UPDATE_RUNS; ++i)); do
        step "$label" "engine-update-$i" "${drv[@]}" update &&
          nothing+=("$(get "$label.engine.update.seconds")") &&
          peaks+=("$(get "$label.engine.update.peak_kib")")
        step "$label" "find-walk-$i" "$BIN/run_timed" --name find.walk --runs 1 -- \
          find "$corpus" -type f -printf '%s %T@\n' &&
          walks+=("$(get "$label.find.walk.median_s")")
      done
      R["$label.engine.update_nothing.seconds"]=$(median "${nothing[@]}")
      R["$label.engine.update_nothing.peak_kib"]=$(median "${peaks[@]}")
      R["$label.find.walk.seconds"]=$(median "${walks[@]}")
      if [ -f "$corpus.stamp" ] || [ "${BENCH_TOUCH:-0}" = 1 ]; then
        for ((i = 1; i <= UPDATE_RUNS; ++i)); do
          step "$label" "engine-touch-$i" "${drv[@]}" touch 10 &&
            step "$label" "engine-update10-$i" "${drv[@]}" update &&
            touched+=("$(get "$label.engine.update.seconds")")
        done
        R["$label.engine.update_ten.seconds"]=$(median "${touched[@]}")
      else
        say "  (not touching files of $corpus: not generated here; BENCH_TOUCH=1 allows it)"
      fi
      step "$label" engine-word "${drv[@]}" --runs "$RUNS" search "$WORD" &&
        R["$label.engine.word_ms"]=$(get "$label.engine.search.median_ms")
      step "$label" engine-pattern "${drv[@]}" --runs "$RUNS" search "$PATTERN" &&
        R["$label.engine.pattern_ms"]=$(get "$label.engine.search.median_ms")
      step "$label" engine-phrase "${drv[@]}" --runs "$RUNS" search "$PHRASE" &&
        R["$label.engine.phrase_ms"]=$(get "$label.engine.search.median_ms")
      step "$label" engine-process "$BIN/run_timed" --name engine.process \
        --log "$LOGS/$label-engine-process.log" "${rg_args[@]}" "${drv[@]}" --runs 0 search "$WORD"
    fi
    step "$label" engine-scan "${drv[@]}" --runs "$SCAN_RUNS" scan "$WORD"
  else
    R["$label.failed.engine-create"]="the engine did not build (log: $LOGS/build-engine.log)"
  fi
}

# --- the table ---------------------------------------------------------------------
# row FIGURE ENGINE BASELINE RATIO TARGET VERDICT
row() { printf '%-34s %12s %14s %12s %14s  %s\n' "$@"; }

# verdict VALUE OP LIMIT: "ok" or "MISS" (or "-" without a value).
verdict() {
  [ -n "$1" ] || { printf -- '-'; return; }
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {
    ok = (op == "<") ? v < l : (op == "<=") ? v <= l : (op == ">=") ? v >= l : v > l
    printf ok ? "ok" : "MISS" }'
}

or_failed() { # VALUE LABEL STEP
  if [ -n "$1" ]; then printf '%s' "$1"
  elif [ -n "$(get "$2.failed.$3")" ]; then printf 'failed'
  else printf 'n/a'; fi
}

table() {
  local label=$1 first=$2
  local files bytes mb e_create b_create b_free e_size b_size
  files=$(get "$label.fts5.content.files")
  bytes=$(get "$label.fts5.content.corpus_bytes")
  mb=$(calc 'b / 1e6' b="$bytes")
  say ""
  printf '\n## %s: %s files, %s MB\n' "$label" "${files:-?}" "${mb:-?}"
  row "figure" "engine" "baseline" "ratio" "target" "verdict"
  e_create=$(get "$label.engine.create.seconds")
  b_create=$(get "$label.fts5.content.seconds")
  b_free=$(get "$label.fts5.contentless.seconds")
  local speed
  speed=$(calc 'b / e' b="$b_create" e="$e_create")
  row "build s (vs FTS5 content)" "$(or_failed "$e_create" "$label" engine-create)" \
    "${b_create:-n/a}" "$(x "$speed")" ">= 2x faster" "$(verdict "$speed" '>=' 2)"
  row "build s (vs FTS5 contentless)" "${e_create:-n/a}" "${b_free:-n/a}" \
    "$(x "$(calc 'b / e' b="$b_free" e="$e_create")")" "info" ""
  row "build s (vs recoll)" "${e_create:-n/a}" "$(get "$label.recoll.create.median_s")" \
    "$(x "$(calc 'b / e' b="$(get "$label.recoll.create.median_s")" e="$e_create")")" "info" ""

  e_size=$(calc 's / b' s="$(get "$label.engine.create.index_bytes")" b="$bytes")
  b_size=$(calc 's / b' s="$(get "$label.fts5.content.index_bytes")" b="$bytes")
  row "index size / corpus (FTS5 content)" "${e_size:-n/a}" "${b_size:-n/a}" \
    "$(calc 'e / b' e="$e_size" b="$b_size")" "<= 0.5" "$(verdict "$e_size" '<=' 0.5)"
  row "  (FTS5 contentless; recoll)" "" \
    "$(calc 's / b' s="$(get "$label.fts5.contentless.index_bytes")" b="$bytes")" \
    "$(calc 's / b' s="$(get "$label.recoll.index_bytes")" b="$bytes")" "info" ""

  local e_peak
  e_peak=$(calc 'k / 1024' k="$(get "$label.engine.create.peak_kib")")
  row "peak MiB, build (FTS5 content)" "${e_peak:-n/a}" \
    "$(calc 'k / 1024' k="$(get "$label.fts5.content.peak_kib")")" "" "< 128" \
    "$(verdict "$e_peak" '<' 128)"
  row "  (recoll)" "" "$(calc 'k / 1024' k="$(get "$label.recoll.create.peak_kib")")" "" "info" ""

  local e_up b_up e_up10
  e_up=$(get "$label.engine.update_nothing.seconds")
  b_up=$(get "$label.recoll.update.median_s")
  row "update, nothing changed s (recoll)" "$(or_failed "$e_up" "$label" engine-update-1)" \
    "${b_up:-n/a}" "$(x "$(calc 'b / e' b="$b_up" e="$e_up")")" "< 0.3" "$(verdict "$e_up" '<' 0.3)"
  e_up10=$(get "$label.engine.update_ten.seconds")
  row "update, 10 files touched s" "$(or_failed "$e_up10" "$label" engine-update10-1)" "" "" \
    "< 0.4" "$(verdict "$e_up10" '<' 0.4)"
  local walk up_walk up_ten up_peak
  walk=$(get "$label.find.walk.seconds")
  up_walk=$(calc 'e / b' e="$e_up" b="$walk")
  row "update, nothing changed (find walk)" "${e_up:-n/a}" "${walk:-n/a}" \
    "$(x "$up_walk")" "<= 1.0x walk" "$(verdict "$up_walk" '<=' 1.0)"
  up_ten=$(calc 't / n' t="$e_up10" n="$e_up")
  row "update, 10 touched / nothing" "${e_up10:-n/a}" "${e_up:-n/a}" "$(x "$up_ten")" \
    "<= 1.2x" "$(verdict "$up_ten" '<=' 1.2)"
  up_peak=$(calc 'k / 1024' k="$(get "$label.engine.update_nothing.peak_kib")")
  row "peak MiB, update nothing changed" "${up_peak:-n/a}" "" "" "< 128" \
    "$(verdict "$up_peak" '<' 128)"

  local rg_word rg_pat rg_phr e_w e_p e_f
  rg_word=$(calc 's * 1000' s="$(get "$label.rg.word.median_s")")
  rg_pat=$(calc 's * 1000' s="$(get "$label.rg.pattern.median_s")")
  rg_phr=$(calc 's * 1000' s="$(get "$label.rg.phrase.median_s")")
  e_w=$(get "$label.engine.word_ms")
  e_p=$(get "$label.engine.pattern_ms")
  e_f=$(get "$label.engine.phrase_ms")
  row "search one word ms (rg -l -i)" "$(or_failed "$e_w" "$label" engine-word)" \
    "${rg_word:-n/a}" "$(x "$(calc 'b / e' b="$rg_word" e="$e_w")")" "< 2" "$(verdict "$e_w" '<' 2)"
  row "search $PATTERN ms (FTS5 GLOB)" "$(or_failed "$e_p" "$label" engine-pattern)" \
    "$(get "$label.fts5.glob.median_ms")" \
    "$(x "$(calc 'b / e' b="$(get "$label.fts5.glob.median_ms")" e="$e_p")")" "< 10" \
    "$(verdict "$e_p" '<' 10)"
  row "  (rg -l -i $RG_PATTERN)" "" "${rg_pat:-n/a}" "$(x "$(calc 'b / e' b="$rg_pat" e="$e_p")")" \
    "info" ""
  row "search phrase ms (rg -l -i)" "$(or_failed "$e_f" "$label" engine-phrase)" \
    "${rg_phr:-n/a}" "$(x "$(calc 'b / e' b="$rg_phr" e="$e_f")")" "< 5" "$(verdict "$e_f" '<' 5)"

  local e_proc proc_speed proc_target=1
  [ "$first" = 1 ] || proc_target=20
  e_proc=$(calc 's * 1000' s="$(get "$label.engine.process.median_s")")
  proc_speed=$(calc 'b / e' b="$rg_word" e="$e_proc")
  row "search process ms (rg -l -i)" "$(or_failed "$e_proc" "$label" engine-process)" \
    "${rg_word:-n/a}" "$(x "$proc_speed")" ">= ${proc_target}x faster" \
    "$(verdict "$proc_speed" '>=' "$proc_target")"

  local e_scan scan_ratio
  e_scan=$(get "$label.engine.scan.median_ms")
  scan_ratio=$(calc 'e / b' e="$e_scan" b="$rg_word")
  row "search, no index ms (rg -l -i)" "$(or_failed "$e_scan" "$label" engine-scan)" \
    "${rg_word:-n/a}" "${scan_ratio:+${scan_ratio}x rg}" "<= 3x rg" \
    "$(verdict "$scan_ratio" '<=' 3)"

  R["$label.engine.us_per_file"]=$(calc 's * 1e6 / f' s="$e_create" f="$files")
  R["$label.engine.ms_per_mb"]=$(calc 's * 1000 / m' s="$e_create" m="$mb")
  R["$label.fts5.us_per_file"]=$(calc 's * 1e6 / f' s="$b_create" f="$files")
  R["$label.fts5.ms_per_mb"]=$(calc 's * 1000 / m' s="$b_create" m="$mb")
  row "build us per file (FTS5 content)" "$(get "$label.engine.us_per_file")" \
    "$(get "$label.fts5.us_per_file")" "" "flat" ""
  row "build ms per MB (FTS5 content)" "$(get "$label.engine.ms_per_mb")" \
    "$(get "$label.fts5.ms_per_mb")" "" "flat" ""
}

growth() {
  local base=$1 label=$2 key
  printf '\n## growth: %s against %s (1.00 = flat)\n' "$label" "$base"
  row "figure" "engine" "FTS5 content" "" "target" ""
  for key in us_per_file ms_per_mb; do
    row "build cost, $key" \
      "$(calc 'n / o' n="$(get "$label.engine.$key")" o="$(get "$base.engine.$key")")" \
      "$(calc 'n / o' n="$(get "$label.fts5.$key")" o="$(get "$base.fts5.$key")")" "" "flat" ""
  done
  row "peak MiB, build" \
    "$(calc 'n / o' n="$(get "$label.engine.create.peak_kib")" o="$(get "$base.engine.create.peak_kib")")" \
    "$(calc 'n / o' n="$(get "$label.fts5.content.peak_kib")" o="$(get "$base.fts5.content.peak_kib")")" \
    "" "< 128 MiB" ""
}

# --- main -----------------------------------------------------------------------------
mkdir -p "$DATA"
LOGS=$DATA/logs
mkdir -p "$LOGS"
need_packages
build

CORPORA=("$@")
if [ ${#CORPORA[@]} -eq 0 ]; then
  "$BIN/corpus_gen" --source /usr/include --out "$DATA/x1" --copies 1 >&2 ||
    die "cannot make $DATA/x1 (remove it and $DATA/x1.stamp to start over)"
  "$BIN/corpus_gen" --source /usr/include --out "$DATA/x10" --copies 10 >&2 ||
    die "cannot make $DATA/x10 (remove it and $DATA/x10.stamp to start over)"
  CORPORA=("$DATA/x1" "$DATA/x10")
fi

LABELS=()
n=0
for corpus in "${CORPORA[@]}"; do
  corpus=$(cd "$corpus" 2>/dev/null && pwd) || die "no corpus folder $corpus"
  n=$((n + 1))
  label=c$n-$(basename "$corpus")
  LABELS+=("$label")
  use_recoll=0
  { [ "$RECOLL_ON" = all ] || { [ "$RECOLL_ON" = first ] && [ $n -eq 1 ]; }; } && use_recoll=1
  measure "$label" "$corpus" "$use_recoll"
done

printf '# engine benchmark, %s, %s cores (load %s), engine %s\n' \
  "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null)" \
  "$ENGINE"
printf 'engine version %s; sqlite %s; %s; %s\n' \
  "$(get "${LABELS[0]}.engine.info.version")" \
  "$(sqlite3 --version 2>/dev/null | cut -d' ' -f1 || echo '?')" \
  "$(rg --version 2>/dev/null | head -n 1)" "$(recollq -v 2>/dev/null | head -n 1)"
printf 'times: build = one job; updates = median of %s; searches = median of %s in one process;\n' \
  "$UPDATE_RUNS" "$RUNS"
printf '       rg, GLOB and process search = median of %s; no-index search = median of %s\n' \
  "$RG_RUNS" "$SCAN_RUNS"
n=0
for label in "${LABELS[@]}"; do
  n=$((n + 1))
  table "$label" "$([ $n -eq 1 ] && echo 1 || echo 0)"
done
for label in "${LABELS[@]:1}"; do growth "${LABELS[0]}" "$label"; done
for key in "${!R[@]}"; do
  case $key in *.failed.*) printf 'failed %s: %s\n' "$key" "${R[$key]}" ;; esac
done | sort
printf '\nlogs: %s\n' "$LOGS"
