#!/bin/sh
# Fuzzes the drop-file readers with libFuzzer (clang, address and
# undefined-behaviour sanitizers) in build-fuzz/.
#   tools/fuzz.sh [seconds] [family ...]
# seconds: time per family (default 120). Families: pcboardsys userssys
# doorsys callinfo dorinfo sfdoors userinfo gtuser tribbs door32; "all" (the
# default) runs each in turn, "mixed" runs every format in one run.
# Each family keeps its corpus in build-fuzz/corpus-<family>/, seeded from
# tests/fuzz/corpus; findings go to build-fuzz/findings-<family>/.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_EACH=${1:-120}
[ $# -gt 0 ] && shift
FAMILIES=${*:-all}
[ "$FAMILIES" = all ] && FAMILIES="pcboardsys userssys doorsys callinfo dorinfo sfdoors userinfo gtuser tribbs door32"
JOBS=${FUZZ_JOBS:-4}

sh tools/setup.sh fuzz
mkdir -p build-fuzz
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DMORROWVANE_SANITIZE=ON -DMORROWVANE_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >build-fuzz/build.log 2>&1 ||
  { cat build-fuzz/build.log; exit 1; }
cmake --build build-fuzz --target dropfile_fuzz -j "$JOBS" >>build-fuzz/build.log 2>&1 ||
  { tail -40 build-fuzz/build.log; exit 1; }
FUZZER="$ROOT/build-fuzz/tests/fuzz/dropfile_fuzz"

# The seed files' first byte is their format's row in the target's table.
seed_prefixes() {
  case "$1" in
    pcboardsys) echo "pcboardsys- pcboarddat-code1 users-code1" ;;
    userssys) echo "userssys- pcboarddat-code2 users-code2" ;;
    mixed) echo "" ;;
    *) echo "$1" ;;
  esac
}

status=0
for family in $FAMILIES; do
  corpus="$ROOT/build-fuzz/corpus-$family"
  findings="$ROOT/build-fuzz/findings-$family"
  mkdir -p "$corpus" "$findings"
  for prefix in $(seed_prefixes "$family"); do
    cp "$ROOT"/tests/fuzz/corpus/"$prefix"* "$corpus"/ 2>/dev/null || true
  done
  [ "$family" = mixed ] && cp "$ROOT"/tests/fuzz/corpus/* "$corpus"/
  formats=$family
  [ "$family" = mixed ] && formats=
  log="$ROOT/build-fuzz/fuzz-$family.log"
  echo "== $family: $SECONDS_EACH s"
  if MORROWVANE_FUZZ_FORMATS="$formats" ASAN_OPTIONS=detect_leaks=1 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$FUZZER" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
       -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" \
       "$corpus" >"$log" 2>&1; then
    grep -E "^Done|stat::number_of_executed_units" "$log" | head -2
  else
    status=1
    echo "FINDING in $family (log: $log):"
    grep -E "ERROR|SUMMARY|Test unit written|runtime error|terminate" "$log" | head -10
  fi
  echo "corpus: $(ls "$corpus" | wc -l) inputs; findings: $(ls "$findings" | wc -l)"
done
exit $status
