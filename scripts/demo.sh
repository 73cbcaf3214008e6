#!/usr/bin/env bash
# The main job: builds the module, the command and the frei0r filter, then
# renders the built-in test pattern with the red and blue channels drifted
# apart.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPRISMDRIFTER_TESTS=OFF -DPRISMDRIFTER_BENCH=OFF
targets=(prismdrifter)
# The filter is built where frei0r.h is (install-deps installs it).
if cmake --build build --target help | grep -q prismdrifter_frei0r; then
  targets+=(prismdrifter_frei0r)
fi
cmake --build build -j"$jobs" --target "${targets[@]}"

mkdir -p out
build/bin/prismdrifter render -o out/prismdrifter-demo.png --set Distance=12
echo "demo: wrote out/prismdrifter-demo.png"
if [ -f build/bin/frei0r/prismdrifter.so ]; then
  echo "demo: the frei0r filter is build/bin/frei0r/prismdrifter.so (export FREI0R_PATH=\$PWD/build/bin/frei0r)"
fi
