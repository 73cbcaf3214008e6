#!/usr/bin/env bash
# The main job: builds the module and the command, then renders the built-in
# test pattern with the red and blue channels drifted apart.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPRISMDRIFTER_TESTS=OFF -DPRISMDRIFTER_BENCH=OFF
cmake --build build -j"$jobs" --target prismdrifter

mkdir -p out
build/bin/prismdrifter render -o out/prismdrifter-demo.png --set Distance=12
echo "demo: wrote out/prismdrifter-demo.png"
