#!/usr/bin/env bash
# The test command: installs what is missing, starts the Firebird server, builds, runs ctest.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-packages.sh"
"$top/scripts/firebird-server.sh" start
"$top/scripts/build.sh"
cd "${BUILD_DIR:-$top/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600
