#!/usr/bin/env bash
# Sequence throughput against the cores: a 48-frame 1080p PNG sequence with
# keys rendered by one `prismdrifter render --frames` run held to one core
# (taskset) and on every core, alternated REPS times in one go so that both
# see the same machine load. Reports frames per second of each, their ratio,
# and the wall time against the stages' time summed over the frames (from
# -v) divided by the cores; checks that both runs give the same files.
#
#   bench/sequence_cores.sh [PRISMDRIFTER] [REPS] [BEFORE]
#
# BEFORE, another build of the command, is run on every core too, in the
# same rounds, for a before/after comparison. Needs taskset and
# python3-openimageio.
set -euo pipefail

prismdrifter=${1:-build/bin/prismdrifter}
reps=${2:-2}
before=${3:-}
frames=48
python=/usr/bin/python3
command -v taskset >/dev/null || { echo "needs taskset (util-linux)" >&2; exit 2; }
cores=$(nproc)

work=$(mktemp -d /tmp/prismdrifter-sequence-cores-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A 1080p shot of smooth gradients and edges, as a render pass looks,
# different in every frame.
"$python" - "$work" "$frames" <<'PY'
import sys
import numpy as np
import OpenImageIO as oiio
work, frames = sys.argv[1], int(sys.argv[2])
y, x = np.mgrid[0:1080, 0:1920].astype(np.float32)
for f in range(1, frames + 1):
    r = 0.5 + 0.5 * np.sin((x + 7 * f) / 97.0)
    g = 0.5 + 0.5 * np.cos((y - 5 * f) / 61.0)
    b = ((x // 120 + y // 120 + f) % 2).astype(np.float32) * 0.8
    pixels = (np.dstack([r, g, b]) * 255 + 0.5).astype(np.uint8)
    out = oiio.ImageOutput.create("png")
    out.open(f"{work}/in.{f:04d}.png", oiio.ImageSpec(1920, 1080, 3, "uint8"))
    out.write_image(pixels)
    out.close()
PY
keys=(--set "Distance=0@1,40@24,0@48" --set "Hue Shift=0@1,90@48")

now() { date +%s.%N; }
# The sum of read, render and write in a `-v` times line.
stages() { sed -E 's/.*read ([0-9.]+) s, render ([0-9.]+) s, write ([0-9.]+) s.*/\1 \2 \3/' "$1" |
  awk '{ printf "%.2f", $1 + $2 + $3 }'; }
# run NAME BINARY [taskset -c 0]: renders the shot into $work/NAME, prints the seconds.
run() {
  local name=$1 binary=$2
  shift 2
  rm -rf "${work:?}/$name" && mkdir "$work/$name"
  local start end
  start=$(now)
  "$@" "$binary" render "$work/in.%04d.png" -o "$work/$name/out.%04d.png" \
    --frames "1-$frames" "${keys[@]}" -v 2>"$work/$name.log"
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}
same() {
  for f in $(seq 1 $frames); do
    name=$(printf 'out.%04d.png' "$f")
    cmp -s "$work/$1/$name" "$work/$2/$name" || { echo "frame $f differs ($1, $2)" >&2; exit 1; }
  done
}

echo "cores: $cores; load before: $(uptime)"
for rep in $(seq 1 "$reps"); do
  one=$(run one "$prismdrifter" taskset -c 0)
  all=$(run all "$prismdrifter" env)
  same one all
  line="rep $rep: one core $(awk -v n=$frames -v t="$one" 'BEGIN { printf "%.2f", n / t }') frames/s"
  line+=", $cores cores $(awk -v n=$frames -v t="$all" 'BEGIN { printf "%.2f", n / t }') frames/s"
  line+=", ratio $(awk -v a="$one" -v b="$all" 'BEGIN { printf "%.2f", a / b }')"
  # Stage times of the one-core run: on every core they also count waiting
  # for a core another stage holds.
  line+="; wall $all s against stages $(stages "$work/one.log") s / $cores cores, ratio"
  line+=" $(awk -v w="$all" -v s="$(stages "$work/one.log")" -v c="$cores" 'BEGIN { printf "%.2f", w / (s / c) }')"
  if [ -n "$before" ]; then
    # Before and after once more, the other way round: the load of a shared
    # machine drifts within a round.
    old=$(run before "$before" env)
    again=$(run all "$prismdrifter" env)
    same before all
    line+="; before: $cores cores $(awk -v n=$frames -v t="$old" 'BEGIN { printf "%.2f", n / t }') frames/s"
    line+=", after again $(awk -v n=$frames -v t="$again" 'BEGIN { printf "%.2f", n / t }') frames/s"
  fi
  echo "$line"
  echo "  one core: $(tail -n 1 "$work/one.log")"
  echo "  $cores cores: $(tail -n 1 "$work/all.log")"
done
echo "load after: $(uptime)"
