#!/usr/bin/env bash
# Instructions per output pixel inside the host runtime's iterate, counted
# by callgrind (repeatable on a busy machine, unlike times). One thread, so
# the count is the work of one pixel wherever it runs.
#   bench/callgrind_per_pixel.sh [BUILD_DIR] [BENCHMARK_NAME...]
set -euo pipefail
build=${1:-build}
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  names=(CopyCallback/8/1920x1080/threads:1)
  for setting in Default General; do
    for depth in 8 16 Float; do names+=("Module/$setting/$depth/1920x1080/threads:1"); done
  done
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for name in "${names[@]}"; do
  # One timed iteration after the untimed first render: two iterations.
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect='*Iterate<*' \
    "$build/bin/prismdrifter_bench" --benchmark_filter="^$name" --benchmark_min_time=0.000001 \
    >"$out/log" 2>&1
  size=$(sed -E 's|.*/([0-9]+)x([0-9]+)/.*|\1 \2|' <<<"$name")
  total=$(callgrind_annotate "$out/cg" | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
  awk -v n="$name" -v t="$total" -v s="$size" \
    'BEGIN { split(s, d, " "); printf "%-45s %8.1f instructions/px\n", n, t / (d[1] * d[2] * 2) }'
done
