#!/usr/bin/env bash
# Run by hand: kill -9 from outside at a random moment of an idx delete,
# create, rebuild or update, and create/delete cycles beside searches,
# counting the trials that break a promise. The kill points of the kill test
# (tests/kill) are chosen exactly; these are chosen by the clock, as a user's
# crash would be.
#
#   tests/stress/kill_trials.sh [IDX] [TRIALS] [FILES] [CYCLES]
#
# IDX is the idx program (default build/release/bin/idx), TRIALS the kills
# of each operation (default 20), FILES the files indexed (default 2000),
# CYCLES the create/delete cycles beside searches (default 100).
# A fault is: an entry listed without its definition; after a killed create
# or rebuild, an entry that the next update (or the rebuild it names) does
# not mend; after a killed rebuild, an old index that answers no search;
# after a killed delete, an index listed but not whole, or a create of the
# same description refused; after a killed update, a next update whose
# search differs from a fresh build's; after a successful delete beside
# searches, the index folder left behind.
set -u
idx=${1:-build/release/bin/idx}
trials=${2:-20}
files=${3:-2000}
cycles=${4:-100}
idx=$(cd "$(dirname "$idx")" && pwd)/$(basename "$idx")
work=$(mktemp -d "${TMPDIR:-/tmp}/kill_trials.XXXXXX")
trap 'rm -rf "$work"' EXIT

docs=$work/docs
mkdir -p "$docs"
for ((i = 0; i < files; ++i)); do
  word=plain
  ((i % 3 == 0)) && word=walrus
  printf 'file %d %s alpha beta gamma %d\n' "$i" "$word" "$((i * 7))" > "$docs/f$i.txt"
done
expected=$(cd "$docs" && grep -l walrus -- * | sort | tr '\n' ' ')
expected_late=$(printf '%s\n' $expected late.txt | sort | tr '\n' ' ')

# A fresh world: registry store, data folder and base directory.
fresh() {
  rm -rf "$work/w"
  mkdir -p "$work/w"
  export IDXLIB_REGISTRY=$work/w/registry.db XDG_DATA_HOME=$work/w/data
  "$idx" basedir "$work/w/base" > /dev/null
}
found() { "$idx" search walrus -i "$1" 2> /dev/null | awk '$2 ~ /^\// {n=split($2,p,"/"); print p[n]}' | sort | tr '\n' ' '; }
nameless() { "$idx" list --json 2> /dev/null | grep -q -e '"description":""' -e '"unreadable":true'; }
listed() { "$idx" list --json 2> /dev/null | grep -q "\"name\":\"$1\""; }
create() { "$idx" create "Kill notes" --location "$docs" > "$work/create.out" 2>&1; }
# Runs idx with the arguments and kills it after a random share of `span`
# seconds.
killed() {
  local span=$1
  shift
  "$idx" "$@" > /dev/null 2>&1 &
  local pid=$!
  sleep "$(awk -v s="$span" -v r="$RANDOM" 'BEGIN { printf "%.4f", s * r / 32768 }')"
  kill -9 "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
}
# Seconds that one run of the arguments takes.
span() {
  local start end
  start=$(date +%s.%N)
  "$idx" "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

fresh
create || { cat "$work/create.out"; exit 2; }
name=$(awk '{print $3}' "$work/create.out")
t_rebuild=$(span rebuild "$name")
t_update=$t_rebuild
t_delete=$(span delete "$name")
fresh
t_create=$(span create "Kill notes" --location "$docs")
[[ $(awk -v d="$t_delete" 'BEGIN { print (d < 0.05) }') == 1 ]] && t_delete=0.05

declare -A faults
for operation in delete create rebuild update; do
  faults[$operation]=0
  for ((t = 0; t < trials; ++t)); do
    fresh
    fault=0
    if [[ $operation != create ]]; then create || exit 2; fi
    case $operation in
      delete)
        killed "$t_delete" delete "$name"
        nameless && fault=1
        if listed "$name"; then
          [[ $(found "$name") == "$expected" ]] || fault=1
        else
          create || fault=1
        fi
        ;;
      create)
        killed "$t_create" create "Kill notes" --location "$docs"
        nameless && fault=1
        if listed "$name"; then
          if ! "$idx" update "$name" > /dev/null 2> "$work/err"; then
            grep -q "idx rebuild" "$work/err" && "$idx" rebuild "$name" > /dev/null 2>&1 || fault=1
          fi
          [[ $(found "$name") == "$expected" ]] || fault=1
        fi
        ;;
      rebuild)
        killed "$t_rebuild" rebuild "$name"
        nameless && fault=1
        [[ $(found "$name") == "$expected" ]] || fault=1
        "$idx" rebuild "$name" > /dev/null 2>&1 || fault=1
        ;;
      update)
        echo "walrus late" > "$docs/late.txt"
        killed "$t_update" update "$name"
        nameless && fault=1
        "$idx" update "$name" > /dev/null 2>&1 || fault=1
        [[ $(found "$name") == "$expected_late" ]] || fault=1
        rm -f "$docs/late.txt"
        ;;
    esac
    faults[$operation]=$((faults[$operation] + fault))
  done
  echo "kill -9 during $operation: $trials trials, ${faults[$operation]} faults"
done

# Create/delete cycles while searches of every index run beside them.
fresh
touch "$work/w/searching"
(while [[ -e $work/w/searching ]]; do "$idx" search walrus > /dev/null 2>&1; done) &
searcher=$!
left=0
deleted=0
for ((c = 0; c < cycles; ++c)); do
  create || continue
  if "$idx" delete "$name" > /dev/null 2>&1; then
    deleted=$((deleted + 1))
    [[ -d $work/w/base/$name ]] && left=$((left + 1))
  fi
done
rm -f "$work/w/searching"
wait "$searcher" 2> /dev/null
# Folders moved aside by deletes and kept by a search's lock file meanwhile:
# scratch, which the next operation there removes.
aside=$(find "$work/w/base" -maxdepth 1 -type d -name '~idxlib-*' | wc -l)
"$idx" create "Kill notes" --location "$docs" > /dev/null 2>&1 && "$idx" delete "$name" > /dev/null 2>&1
swept=$(find "$work/w/base" -maxdepth 1 -type d -name '~idxlib-*' | wc -l)
echo "create/delete beside searches: $cycles cycles, $deleted deletes, $left index folders left" \
  "($aside scratch folders at the end, $swept after one more create and delete)"
