#!/usr/bin/env bash
# The main job: installs what is needed, builds, and runs the drive benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
for b in build/release/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $b" >&2
  "$b" --benchmark_min_time=0.2
done
