#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer (Debug, no benchmarks)
# into $SANITIZER_BUILD_DIR (default build-asan) and runs it; the first report fails the run.
#
# The suite is built with clang 16 and its own sanitizer runtime. The canary programs of
# tests/sanitizers show on every run that the runtime in use still reports leaks, buffer
# overflows and undefined behaviour.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZER_BUILD_DIR:-$top/build-asan}"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

compilers=(-DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16)
# A tree configured with another compiler cannot be switched in place.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-16$' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi

started=$SECONDS
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKREDORA_BUILD_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DKREDORA_SANITIZERS=ON "${compilers[@]}" "${launcher[@]}" \
  -DKREDORA_WARNINGS_AS_ERRORS="${KREDORA_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"
echo "sanitizer build: $((SECONDS - started)) s"

# The Firebird client library keeps allocations of its own until the process ends (the big
# numbers of its SRP login, through libtommath); they would be reported as leaks by every test
# that connects, so they alone are suppressed (the file names the library) and leak detection
# stays on for everything else.
# After a connection fails, the Firebird client loads its embedded engine (a plugin that keeps
# data in dynamic thread-local storage) and unloads it again. The sanitizer runtime's record of
# that plugin's storage, kept through its __tls_get_addr interceptor, outlives the unload, and
# at exit the leak checker scans the freed block and dies ("Tracer caught signal 11"), after
# every test has passed, in some memory layouts. Without the interceptor the checker still scans
# every thread's stack and static TLS and all globals; only the dynamic TLS of loaded plugins is
# no longer a root, which can add reports, never hide one.
#
# The symbolizer is the one of the runtime's own LLVM release (package llvm-16), named by its full
# path: left to itself the runtime takes the first llvm-symbolizer on the PATH, and another
# release's (the llvm package puts LLVM 14's into /usr/bin) cannot talk to it. The leak check
# symbolizes every leak to match it against the suppressions, so a wrong symbolizer would add its
# warnings to the standard error of every program that connects.
#
# What the runtime prints ("==PID==..." lines, "runtime error:") is never taken apart from a
# program's own output: a test that compares a child's standard error exactly fails on it like on
# any other stray line. The runtime prints only when it found a fault or cannot do its work (a
# symbolizer it cannot use), and either must fail the run, not hide in a filtered line.
symbolizer=/usr/lib/llvm-16/bin/llvm-symbolizer
if [ ! -x "$symbolizer" ]; then
  echo "test-sanitizers.sh: $symbolizer is missing (package llvm-16, scripts/install-packages.sh)" >&2
  exit 1
fi
export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:intercept_tls_get_addr=0:external_symbolizer_path=$symbolizer"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:external_symbolizer_path=$symbolizer"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan-suppressions.txt:print_suppressions=0:external_symbolizer_path=$symbolizer"
export QT_QPA_PLATFORM=offscreen

started=$SECONDS
cd "$build"
status=0
ctest --output-on-failure -j"$(nproc)" --timeout 1200 || status=$?
echo "sanitizer tests: $((SECONDS - started)) s"
exit "$status"
