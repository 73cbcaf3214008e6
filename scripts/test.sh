#!/usr/bin/env bash
# Builds and runs every test: a Release build (with the benchmarks compiled),
# then address+undefined and thread sanitizer builds, each in its own folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1
  shift
  echo "==== $dir: $*"
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=Release
run_suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRISMDRIFTER_BENCH=OFF \
  -DPRISMDRIFTER_SANITIZE=address,undefined
run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRISMDRIFTER_BENCH=OFF \
  -DPRISMDRIFTER_SANITIZE=thread
