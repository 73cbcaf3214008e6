#!/usr/bin/env bash
# Builds and runs every test: a Release build (with the benchmarks compiled),
# then address+undefined and thread sanitizer builds, each in its own folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

# The tree against .clang-format first: a second's work, before the builds.
echo "==== format"
bash scripts/check-format.sh

# Each configuration is a preset in CMakePresets.json (warnings as errors in
# the release and fuzz builds).
run_suite() {
  local preset=$1
  shift
  echo "==== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs" "$@"
}

run_suite release

# The optional parts stay optional: built as if frei0r.h and pybind11 were
# missing, everything else builds and runs.
echo "==== minimal"
cmake --preset minimal
cmake --build --preset minimal -j"$jobs"
build-minimal/bin/prismdrifter render -o build-minimal/defaults.png
run_suite asan
run_suite tsan
# The cross builds: the module, the host runtime and their tests for arm64
# (run under qemu-user) and for Windows x64 (MinGW-w64, run under Wine).
# Under load an emulator now and then fails to start a test (Wine once gave
# one no output at all on two busy cores): a failed test runs once more, so
# only a test that fails twice, as a fault in our code does, stops the run.
run_suite arm64 --repeat until-pass:2
run_suite windows --repeat until-pass:2
# The same renders on each platform, compared bit for bit (docs/platforms.md).
echo "==== platforms: the same renders"
bash scripts/platform-renders.sh

# Fuzz smoke runs: the libFuzzer targets built with clang (address+undefined),
# each mutating its seed corpus for a short fixed time. Whatever they find
# stops the script; new inputs go to a scratch folder, not the seeds.
echo "==== fuzz: smoke runs"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"
for target in engine host_protocol command_inputs; do
  scratch=$(mktemp -d)
  build-fuzz/bin/${target}_fuzz -max_total_time=20 -seed=1 -artifact_prefix=build-fuzz/ \
    "$scratch" "fuzz/corpus/$target"
  rm -rf "$scratch"
done
