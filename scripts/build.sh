#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR), with Debian's hardening flags
# as the package is built (scripts/release-flags.sh). KREDORA_WARNINGS_AS_ERRORS=ON (as
# scripts/test.sh sets it) makes a compiler warning stop the build.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$top/build}"
. "$top/scripts/release-flags.sh"
release_cmake_args "$top"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${release_args[@]}" \
  -DKREDORA_WARNINGS_AS_ERRORS="${KREDORA_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"
