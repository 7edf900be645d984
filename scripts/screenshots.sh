#!/usr/bin/env bash
# Draws the tray program's windows into PNG files under docs/screenshots/
# on Qt's offscreen platform (no display needed): builds the screenshot
# program of tray/ui/screenshots/ in the release tree and runs it.
#   scripts/screenshots.sh             every scene
#   scripts/screenshots.sh NAME...     the named scenes only
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
if [ ! -f "$build/build.ninja" ]; then
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVADEL_SANITIZE=OFF -DCORVADEL_BENCH=ON)
  if command -v ccache >/dev/null 2>&1; then
    flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
fi
cmake --build "$build" --target corvadel_screenshots
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen "$build/tray/ui/screenshots/corvadel_screenshots" docs/screenshots "$@"
