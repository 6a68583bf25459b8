# Shared by the scripts that test idx.exe under Wine; sourced, never run:
#   source .../idx_expect.sh "NAME"
# NAME begins each failure message. The script sets $runner (the program
# that runs Windows programs) and $idx (idx.exe) before it calls expect.

expect_name="$1"

# fail MESSAGE...: says what failed and ends the test.
fail() { echo "$expect_name: $*" >&2; exit 1; }

# expect STATUS PATTERN ARGS...: runs idx with ARGS and checks its exit
# status and its output (stdout and stderr together). PATTERN is an
# extended regular expression matched against the whole output: it may
# span lines, and ^ is the start of the output.
expect() {
  local status="$1" pattern="$2"; shift 2
  local out rc=0
  out="$("$runner" "$idx" "$@" 2>&1)" || rc=$?
  [[ $rc -eq $status ]] || fail "idx $*: status $rc, expected $status: $out"
  grep -qzE -- "$pattern" <<<"$out" || fail "idx $*: no '$pattern' in: $out"
}
