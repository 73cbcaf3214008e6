#!/usr/bin/env bash
# Instructions per output pixel inside the host runtime's iterate, counted
# by callgrind (repeatable on a busy machine, unlike times). One thread, so
# the count is the work of one pixel wherever it runs.
#   bench/callgrind_per_pixel.sh [BUILD_DIR] [BENCHMARK_NAME...]
# With CACHE_SIM=1 the first-level data and last-level cache misses per
# pixel are counted too (callgrind's cache model: slower, and a model of a
# cache, not the processor's own).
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
  cache=()
  [ "${CACHE_SIM:-0}" = 1 ] && cache=(--cache-sim=yes)
  valgrind --tool=callgrind "${cache[@]}" --callgrind-out-file="$out/cg" \
    --toggle-collect='*Iterate<*' "$build/bin/prismdrifter_bench" --benchmark_filter="^$name" \
    --benchmark_min_time=0.000001 >"$out/log" 2>&1
  size=$(sed -E 's|.*/([0-9]+)x([0-9]+)/.*|\1 \2|' <<<"$name")
  # The totals line: Ir, then with the cache model Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw.
  totals=$(callgrind_annotate "$out/cg" | awk '/PROGRAM TOTALS/ {
    gsub(",", ""); for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+$/) printf "%s ", $i }')
  awk -v n="$name" -v t="$totals" -v s="$size" 'BEGIN {
    split(s, d, " "); split(t, c, " "); px = d[1] * d[2] * 2
    printf "%-45s %8.1f instructions/px", n, c[1] / px
    if (length(c) >= 9) printf " %7.3f D1 misses/px %7.3f LL misses/px", (c[5] + c[6]) / px, (c[8] + c[9]) / px
    printf "\n" }'
done
