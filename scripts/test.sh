#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs ctest (which starts and stops a
# Firebird server of its own for the run); then the same suite under AddressSanitizer and UBSan in
# a second build folder, and the Debian package tested the way users get it. Each stage prints its
# time. A Firebird server of the system is left as it was: checked at the end.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$top/build}"
# The project's own runs hold its code to no warnings, in this build and the sanitizer build.
export KREDORA_WARNINGS_AS_ERRORS=ON
"$top/scripts/install-packages.sh"
system_firebird="$(mktemp)"
trap 'rm -f "$system_firebird"' EXIT
"$top/scripts/system-firebird-untouched.sh" snapshot "$system_firebird"

started=$SECONDS
"$top/scripts/build.sh"
echo "build: $((SECONDS - started)) s"

started=$SECONDS
status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600) || status=$?
echo "tests: $((SECONDS - started)) s"
[ "$status" -eq 0 ] || exit "$status"

"$top/scripts/test-sanitizers.sh"

started=$SECONDS
BUILD_DIR="$build" "$top/scripts/package-test.sh"
echo "package test: $((SECONDS - started)) s"

"$top/scripts/system-firebird-untouched.sh" verify "$system_firebird"
