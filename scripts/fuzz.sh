#!/usr/bin/env bash
# Builds the fuzz targets (tree build-fuzz, clang, libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for
# FUZZ_SECONDS (default 60), several at a time, from a scratch copy of its seed corpus; the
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

# Runs one target; its log goes to $scratch/NAME.log, its exit code to
# $scratch/NAME.status.
run_target() {
  local name=$1 max_len=$2 corpus="$scratch/$1" status=0
  mkdir -p "$corpus"
  cp -r tests/fuzz/corpus/"$name"/. "$corpus"/
  "$dir/tests/fuzz/fuzz_$name" "$corpus" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" >"$scratch/$name.log" 2>&1 || status=$?
  echo "$status" >"$scratch/$name.status"
}

# The targets run side by side, one per core (FUZZ_JOBS): each runs for its
# own time, so the executions differ with the cores, not with the order.
parallel=${FUZZ_JOBS:-$(nproc)}
names=()
while read -r name max_len; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "== fuzz $name (${seconds}s, max_len $max_len)"
  run_target "$name" "$max_len" &
  names+=("$name")
done <"$targets_file"
wait

failed=()
summary=()
for name in "${names[@]}"; do
  log="$scratch/$name.log"
  status=$(cat "$scratch/$name.status" 2>/dev/null || echo "?")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
  if [ "$status" != 0 ]; then
    echo "fuzz $name FAILED (exit $status); last lines of its log:"
    tail -n 60 "$log"
    failed+=("$name")
    summary+=("$name: FAILED after ${runs:-?} executions")
  else
    summary+=("$name: ${runs:-?} executions, ${coverage:-cov: ?}, no finding")
  fi
done

echo "== fuzz summary (${seconds}s per target, $parallel at a time)"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}; inputs in $artifacts" >&2
  exit 1
fi
if [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no target matched" >&2
  exit 1
fi
