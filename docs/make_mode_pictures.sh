#!/usr/bin/env bash
# The README's pictures of the blend methods and tiling modes, made by the
# command from its test pattern.
#   bash docs/make_mode_pictures.sh [PRISMDRIFTER]      (default build/bin/prismdrifter)
set -euo pipefail
prismdrifter=${1:-build/bin/prismdrifter}
docs=$(dirname "$0")
work=$(mktemp -d /tmp/prismdrifter-pictures-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Blend methods: Tiling Off leaves strips at the left and right edges that
# only some channels cover; there the two methods differ.
for blend in "Add" "Negative Add"; do
  "$prismdrifter" render -o "$docs/blend-${blend// /-}.png" --downsample 1/2 --compression zip:9 \
    --set Distance=60 --set Tiling=Off --set "Blend Method=$blend"
done

# Tiling modes: a crop of the pattern whose shapes run into its edges,
# shrunk to half about its centre, so that what lies beyond the edge shows;
# slightly different weights fringe the channels.
"$prismdrifter" render -o "$work/crop.png" --set Distance=0 --region 60,30,580,330
for tiling in Off Repeat Mirror Slide; do
  "$prismdrifter" render "$work/crop.png" -o "$docs/tiling-$tiling.png" --downsample 1/2 --compression zip:9 \
    --set Distance=0 --set Scale=50 --set "Weight Green=92" --set "Weight Blue=84" \
    --set Tiling=$tiling
done
