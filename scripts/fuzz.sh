#!/usr/bin/env bash
# Builds the fuzz targets (tree build-fuzz, clang, libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for
# FUZZ_SECONDS (default 60) from a scratch copy of its seed corpus; the
# corpus in the repository is never written. Prints the executions each
# target reached; fails on any crash, leak, timeout or out-of-memory, and
# leaves the failing input in FUZZ_ARTIFACTS (default build-fuzz/artifacts).
#   fuzz.sh [TARGET...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
artifacts=${FUZZ_ARTIFACTS:-$PWD/$dir/artifacts}

bash scripts/build.sh "$dir" -DJOV_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
targets_file="$dir/tests/fuzz/fuzz_targets.txt"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
summary=()
while read -r name max_len; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  cp -r tests/fuzz/corpus/"$name"/. "$corpus"/
  log="$scratch/$name.log"
  echo "== fuzz $name (${seconds}s, max_len $max_len)"
  status=0
  "$dir/tests/fuzz/fuzz_$name" "$corpus" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
  if [ "$status" -ne 0 ]; then
    echo "fuzz $name FAILED (exit $status); last lines of its log:"
    tail -n 60 "$log"
    failed+=("$name")
    summary+=("$name: FAILED after ${runs:-?} executions")
  else
    summary+=("$name: ${runs:-?} executions, ${coverage:-cov: ?}, no finding")
  fi
done <"$targets_file"

echo "== fuzz summary (${seconds}s per target)"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}; inputs in $artifacts" >&2
  exit 1
fi
