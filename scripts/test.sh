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

# Every option is named: the demo shares the Release folder and turns the tests
# off there, and a cached OFF would leave this build with nothing to run.
run_suite build -DCMAKE_BUILD_TYPE=Release -DPRISMDRIFTER_TESTS=ON -DPRISMDRIFTER_BENCH=ON \
  -DPRISMDRIFTER_SANITIZE=
run_suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRISMDRIFTER_TESTS=ON \
  -DPRISMDRIFTER_BENCH=OFF -DPRISMDRIFTER_SANITIZE=address,undefined
run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRISMDRIFTER_TESTS=ON \
  -DPRISMDRIFTER_BENCH=OFF -DPRISMDRIFTER_SANITIZE=thread

# Fuzz smoke runs: the libFuzzer targets built with clang (address+undefined),
# each mutating its seed corpus for a short fixed time. Whatever they find
# stops the script; new inputs go to a scratch folder, not the seeds.
echo "==== build-fuzz: fuzz smoke runs"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPRISMDRIFTER_FUZZ=ON -DPRISMDRIFTER_SANITIZE=address,undefined \
  -DPRISMDRIFTER_TESTS=OFF -DPRISMDRIFTER_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target engine_fuzz host_protocol_fuzz command_inputs_fuzz
for target in engine host_protocol command_inputs; do
  scratch=$(mktemp -d)
  build-fuzz/bin/${target}_fuzz -max_total_time=20 -seed=1 -artifact_prefix=build-fuzz/ \
    "$scratch" "fuzz/corpus/$target"
  rm -rf "$scratch"
done
