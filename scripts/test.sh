#!/usr/bin/env bash
# Sets up and runs every test: installs the Debian packages, then builds and
# tests the normal variant and the sanitizer variant.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for variant in ${CORVADEL_VARIANTS:-release asan}; do
  echo "== $variant: build" >&2
  bash scripts/build.sh "$variant"
  echo "== $variant: test" >&2
  ctest --test-dir "build/$variant" --output-on-failure -j "$(nproc)"
done
