#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer (Debug, no benchmarks)
# into $SANITIZER_BUILD_DIR (default build-asan) and runs it; the first report fails the run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZER_BUILD_DIR:-$top/build-asan}"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

"$top/scripts/firebird-server.sh" start

started=$SECONDS
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKREDORA_BUILD_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
echo "sanitizer build: $((SECONDS - started)) s"

# The Firebird client library keeps allocations of its own until the process ends (the big
# numbers of its SRP login, through libtommath); they would be reported as leaks by every test
# that connects, so they alone are suppressed (the file names the library) and leak detection
# stays on for everything else.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan-suppressions.txt:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

started=$SECONDS
cd "$build"
status=0
ctest --output-on-failure -j"$(nproc)" --timeout 1200 || status=$?
echo "sanitizer tests: $((SECONDS - started)) s"
exit "$status"
