#!/usr/bin/env bash
# Builds the core libraries and their tests for 32-bit x86 and runs them:
# build32.sh [DIR] (default build-m32). Installs nothing: the multilib
# compiler, the i386 libraries and qemu-user come from
# scripts/install-deps.sh. The binary formats must come out the same
# whatever the word size.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-m32}
jobs=$(nproc)

# Kernels without the 32-bit syscall layer (ia32 emulation off, as on some
# virtual machines) refuse to start i386 programs: run them under qemu-user.
emulator_option=()
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
echo 'int main() { return 0; }' > "$probe_dir/probe.cpp"
g++ -m32 "$probe_dir/probe.cpp" -o "$probe_dir/probe"
if ! "$probe_dir/probe" 2>/dev/null; then
  emulator=$(command -v qemu-i386 || true)
  if [ -z "$emulator" ]; then
    echo "build32: this kernel cannot run i386 programs and qemu-i386 (package qemu-user) is missing" >&2
    exit 1
  fi
  echo "build32: running the 32-bit tests under $emulator"
  emulator_option=(-DCMAKE_CROSSCOMPILING_EMULATOR="$emulator")
fi

bash scripts/build.sh "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/m32.cmake" -DJOV_M32=ON -DJOV_BUILD_BENCH=OFF \
  "${emulator_option[@]}"
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
