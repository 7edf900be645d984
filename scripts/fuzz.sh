#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs them.
#   scripts/fuzz.sh [SECONDS]       replays every corpus, then fuzzes each target
#                                   for SECONDS (default 60)
#   scripts/fuzz.sh --ci [SECONDS]  the same with a short default (10): what CI runs
#   scripts/fuzz.sh --seeds         rewrites the seed corpora from the test fixtures
# FUZZ_TARGETS="mount_request uif_container" restricts the run to those targets.
#
# The seeds and every input that once found a fault live in fuzz/corpus/<target>;
# what a run discovers goes to build/fuzz/corpus/<target> (not into the tree).
# A finding (crash, sanitizer report, leak, timeout, out of memory) stops the
# script with a non-zero status; its input is in build/fuzz/findings/<target>/.
# At the end a table gives the CPU seconds each target ran.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=run
seconds=60
case "${1:-}" in
  --ci) mode=run; seconds=${2:-10} ;;
  --seeds) mode=seeds ;;
  "") ;;
  *) seconds=$1 ;;
esac

bash scripts/build.sh fuzz

if [ "$mode" = seeds ]; then
  rm -rf build/fuzz/seeds
  build/fuzz/fuzz/fuzz_seed_maker build/fuzz/seeds
  for dir in build/fuzz/seeds/*/; do
    t=$(basename "$dir")
    mkdir -p "fuzz/corpus/$t"
    rm -f "fuzz/corpus/$t"/seed-*
    cp "$dir"/* "fuzz/corpus/$t/"
  done
  echo "seed corpora written to fuzz/corpus/" >&2
  exit 0
fi

targets=${FUZZ_TARGETS:-$(cat build/fuzz/fuzz_targets.txt)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
summary=()
status=0
for t in $targets; do
  bin=build/fuzz/fuzz/fuzz_$t
  seeds=fuzz/corpus/$t
  work=build/fuzz/corpus/$t
  findings=build/fuzz/findings/$t
  log=build/fuzz/logs/$t.log
  mkdir -p "$seeds" "$work" "$findings" "$(dirname "$log")"
  # Replay first: every seed and past finding must pass as it stands.
  if ! "$bin" -runs=0 -timeout=25 -artifact_prefix="$findings/" "$seeds" >"$log.replay" 2>&1; then
    echo "== $t: the corpus replay failed (see $log.replay)" >&2
    tail -n 30 "$log.replay" >&2
    status=1
    continue
  fi
  # Then fuzz; the CPU time is measured, not the wall time (the machine is shared).
  if /usr/bin/time -f '%U %S' -o "$log.time" \
      "$bin" -max_total_time="$seconds" -timeout=25 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1; then
    result=ok
  else
    result=FINDING
    status=1
    echo "== $t: finding (see $log and $findings/)" >&2
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -n 10 >&2 || true
  fi
  cpu=$(tail -n 1 "$log.time" | awk '{printf "%.1f", $1 + $2}')
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{print $2}' || true)
  summary+=("$(printf '%-20s %-8s %8s CPU s %10s runs' "$t" "$result" "$cpu" "${execs:-?}")")
done
printf '%s\n' "${summary[@]}" >&2
exit $status
