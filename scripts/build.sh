#!/usr/bin/env bash
# Configures and builds one variant into build/<variant>.
#   scripts/build.sh release   optimised build with debug info, benchmarks included
#   scripts/build.sh asan      AddressSanitizer + UndefinedBehaviorSanitizer build
#   scripts/build.sh tsan      ThreadSanitizer build of the daemon and the test
#                              programs that hold the concurrency tests only
#   scripts/build.sh fuzz      the libFuzzer targets, built with clang (see scripts/fuzz.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
variant=${1:-release}
targets=()
compilers=()
case "$variant" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVADEL_SANITIZE=OFF -DCORVADEL_BENCH=ON) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DCORVADEL_SANITIZE=ON -DCORVADEL_BENCH=OFF) ;;
  tsan)
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVADEL_TSAN=ON -DCORVADEL_BENCH=OFF)
    # The programs scripts/test.sh runs under ThreadSanitizer (see its filter).
    targets=(ondrel test_daemon test_host test_platform test_driver_bus test_driver_image test_driver_core)
    ;;
  fuzz)
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVADEL_FUZZ=ON)
    compilers=(CC=clang CXX=clang++)
    targets=(fuzz_all)
    ;;
  *) echo "unknown variant: $variant (release, asan, tsan or fuzz)" >&2; exit 2 ;;
esac
# A compiler cache, when the machine has one, makes rebuilds of other work
# trees and variants cheap; the build does not need it.
if command -v ccache >/dev/null 2>&1; then
  flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
env "${compilers[@]}" cmake -S . -B "build/$variant" -G Ninja "${flags[@]}" >/dev/null
if [ "${#targets[@]}" -gt 0 ]; then
  cmake --build "build/$variant" -j "$(nproc)" --target "${targets[@]}"
else
  cmake --build "build/$variant" -j "$(nproc)"
fi
