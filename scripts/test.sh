#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times: a
# normal build, a build of the core under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a 32-bit x86 build. Then every fuzz target
# runs for FUZZ_SECONDS (20 in CI, 10 elsewhere). All must pass.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
# Seconds since the start in each heading, to see where the time goes.
phase() { echo "== $1 (at ${SECONDS}s)"; }

phase "normal build"
# Line tables only, as in the other trees: a failure's stack trace needs
# no more, and full debug information makes the build a tenth slower.
bash scripts/build.sh build -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

phase "sanitizer build"
bash scripts/build.sh build-asan -DJOV_SANITIZE=ON -DJOV_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

phase "32-bit build"
bash scripts/build32.sh build-m32

phase "fuzzing"
if [ "${CI:-}" = true ]; then
  default_fuzz_seconds=20
else
  default_fuzz_seconds=10
fi
FUZZ_SECONDS=${FUZZ_SECONDS:-$default_fuzz_seconds} bash scripts/fuzz.sh
phase "done"
