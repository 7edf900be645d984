#!/usr/bin/env bash
# Sets up and runs every test: installs the Debian packages, then builds and
# tests each variant:
#   release  every test (InstallTest runs the tree "cmake --install" makes in a
#            temporary DESTDIR), then the Debian package built and checked by lintian
#   asan     every test under AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan     the concurrency tests under ThreadSanitizer
#   fuzz     every fuzz corpus replayed, then each fuzz target run briefly
#            (CORVADEL_FUZZ_SECONDS, default 10 each; see scripts/fuzz.sh)
# CORVADEL_VARIANTS="release tsan" runs a subset.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The concurrency tests: several clients at once against the daemon, mounts
# racing reads, cancellation when a drive's last handle closes, drives added
# and removed during I/O, the socket server, the request queue and the
# reference counts of the image sources.
tsan_tests='DaemonTest\.(RequestsQueued|MountsRacing|DriveCountChangesWhile)|ServerTest\.|RequestQueueTest\.|RequestCancel\.|Request\.WaitingSees|ImageSourceRefs\.|ReadDuringImageChange|SocketIo\.'
for variant in ${CORVADEL_VARIANTS:-release asan tsan fuzz}; do
  echo "== $variant: build" >&2
  case "$variant" in
    fuzz)
      bash scripts/fuzz.sh --ci "${CORVADEL_FUZZ_SECONDS:-10}"
      continue
      ;;
  esac
  bash scripts/build.sh "$variant"
  echo "== $variant: test" >&2
  if [ "$variant" = tsan ]; then
    TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
      ctest --test-dir "build/$variant" --output-on-failure -j "$(nproc)" -R "$tsan_tests"
  else
    ctest --test-dir "build/$variant" --output-on-failure -j "$(nproc)"
  fi
  # The release build also as a Debian package, checked by lintian (the
  # installed tree itself is run by the InstallTest programs above).
  if [ "$variant" = release ]; then
    echo "== release: package" >&2
    bash scripts/package.sh
  fi
done
