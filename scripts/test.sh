#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build, and a build of the core under AddressSanitizer and
# UndefinedBehaviorSanitizer. Both must pass.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

echo "== normal build"
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== sanitizer build"
bash scripts/build.sh build-asan -DJOV_SANITIZE=ON -DJOV_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
