#!/usr/bin/env bash
# Configures and builds one variant into build/<variant>.
#   scripts/build.sh release   optimised build with debug info, benchmarks included
#   scripts/build.sh asan      AddressSanitizer + UndefinedBehaviorSanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
variant=${1:-release}
case "$variant" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVADEL_SANITIZE=OFF -DCORVADEL_BENCH=ON) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DCORVADEL_SANITIZE=ON -DCORVADEL_BENCH=OFF) ;;
  *) echo "unknown variant: $variant (release or asan)" >&2; exit 2 ;;
esac
# A compiler cache, when the machine has one, makes rebuilds of other work
# trees and variants cheap; the build does not need it.
if command -v ccache >/dev/null 2>&1; then
  flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "build/$variant" -G Ninja "${flags[@]}" >/dev/null
cmake --build "build/$variant" -j "$(nproc)"
