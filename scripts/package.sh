#!/usr/bin/env bash
# Builds the Debian package from build/release (scripts/build.sh release first)
# and checks it with lintian: any error fails. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
cd build/release
rm -f corvadel_*.deb
cpack -G DEB >/dev/null
deb=$(ls corvadel_*.deb)
lintian --fail-on error "$deb" >&2
echo "build/release/$deb"
