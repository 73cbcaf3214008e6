#!/usr/bin/env bash
# Frames per second of a 1080p 48-frame keyed sequence rendered by one
# `prismdrifter render --frames` run against 48 separate runs of one frame
# each, alternated REPS times in one go so that both see the same machine
# load; checks that both give the same pixels.
#
#   bench/sequence_runs.sh [PRISMDRIFTER] [REPS]     (needs oiiotool and idiff: openimageio-tools)
set -euo pipefail

prismdrifter=${1:-build/bin/prismdrifter}
reps=${2:-2}
frames=48
command -v oiiotool >/dev/null && command -v idiff >/dev/null ||
  { echo "needs oiiotool and idiff: apt-get install openimageio-tools" >&2; exit 2; }

work=$(mktemp -d /tmp/prismdrifter-sequence-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A 1080p shot: the test pattern enlarged, one copy per frame.
"$prismdrifter" render -o "$work/pattern.exr" --depth 32
oiiotool "$work/pattern.exr" --resize 1920x1080 -o "$work/in.0001.exr"
for f in $(seq 2 $frames); do cp "$work/in.0001.exr" "$(printf "$work/in.%04d.exr" "$f")"; done
keys=(--set "Distance=0@1,40@24,0@48" --set "Hue Shift=0@1,90@48")

now() { date +%s.%N; }
fps() { awk -v n="$frames" -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", n / (b - a) }'; }

echo "load before: $(uptime)"
for rep in $(seq 1 "$reps"); do
  rm -rf "$work/one" "$work/many" && mkdir "$work/one" "$work/many"
  start=$(now)
  "$prismdrifter" render "$work/in.%04d.exr" -o "$work/one/out.%04d.exr" --frames "1-$frames" "${keys[@]}"
  middle=$(now)
  for f in $(seq 1 $frames); do
    "$prismdrifter" render "$work/in.%04d.exr" -o "$work/many/out.%04d.exr" --frames "$f" "${keys[@]}"
  done
  end=$(now)
  for f in $(seq 1 $frames); do
    name=$(printf 'out.%04d.exr' "$f")
    # OpenEXR headers carry the time of writing: compare the pixels.
    idiff -fail 0 -warn 0 "$work/one/$name" "$work/many/$name" >/dev/null ||
      { echo "frame $f differs" >&2; exit 1; }
  done
  one=$(fps "$start" "$middle")
  many=$(fps "$middle" "$end")
  echo "rep $rep: one run $one frames/s, $frames runs $many frames/s, ratio $(awk -v a="$one" -v b="$many" 'BEGIN { printf "%.2f", a / b }')"
done
echo "load after: $(uptime)"
