#!/usr/bin/env bash
# The test command: installs what is missing, starts the Firebird server, builds, runs ctest;
# then the same suite under AddressSanitizer and UBSan in a second build folder, and the Debian
# package tested the way users get it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$top/build}"
"$top/scripts/install-packages.sh"
"$top/scripts/firebird-server.sh" start
"$top/scripts/build.sh"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600)
"$top/scripts/test-sanitizers.sh"
BUILD_DIR="$build" "$top/scripts/package-test.sh"
