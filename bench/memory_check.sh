#!/usr/bin/env bash
# Peak resident memory of `prismdrifter render --stats` against the pictures
# it holds: 3840x2160 inputs at 8, 16 and 32 bits, and a 16x16 one whose peak
# is the libraries' fixed cost. Usage: bench/memory_check.sh [build folder]
# Makes its inputs with oiiotool (Debian: openimageio-tools).
set -euo pipefail
build=${1:-build}
command=$(realpath "$build/bin/prismdrifter")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

ramp="fill:topleft=1,0,0,1:topright=0,1,0,1:bottomleft=0,0,1,0.5:bottomright=1,1,1,1"
oiiotool --pattern "$ramp" 16x16 4 -d uint8 -o tiny.png
oiiotool --pattern "$ramp" 3840x2160 4 -d uint8 -o in8.png
oiiotool --pattern "$ramp" 3840x2160 4 -d uint16 -o in16.png
oiiotool --pattern "$ramp" 3840x2160 4 -d float -o in32.exr

peak() {  # MiB, from the --stats line
  "$command" render "$1" -o "out.${1##*.}" --stats --threads 2 2>&1 >/dev/null |
    sed -n 's/.*peak resident memory \([0-9.]*\) MiB.*/\1/p'
}

fixed=$(peak tiny.png)
echo "fixed cost (16x16 render): $fixed MiB"
for input in in8.png:4 in16.png:8 in32.exr:16; do
  file=${input%%:*}
  bytes=${input##*:}
  held=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", 2 * 3840 * 2160 * b / 1048576 }')
  total=$(peak "$file")
  awk -v f="$fixed" -v t="$total" -v h="$held" -v n="$file" 'BEGIN {
    printf "%-9s peak %7.1f MiB = fixed + %6.1f MiB; input + output %6.1f MiB; ratio %.2f (goal <= 1.20)\n",
      n, t, t - f, h, (t - f) / h }'
done
