#!/usr/bin/env bash
# Renders the README's picture of the frei0r filter: a one-second clip through
# melt with Distance keyframed from 0 to 40 pixels, every sixth frame in a row.
#   bash frei0r/make_strip.sh [BUILD_DIR] [OUTPUT]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
output=${2:-docs/frei0r-distance-strip.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/profile" <<'PROFILE'
description=160x96 25 fps
width=160
height=96
frame_rate_num=25
frame_rate_den=1
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=5
display_aspect_den=3
colorspace=709
PROFILE

ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=160x96:r=25:d=1 -pix_fmt rgba -c:v rawvideo \
  -y "$work/clip.nut"
FREI0R_PATH="$build/bin/frei0r" melt -silent -profile "$work/profile" "$work/clip.nut" \
  in=0 out=24 length=25 -filter frei0r.prismdrifter "Distance=0=0;24=0.08" \
  -consumer "avformat:$work/drifted.nut" vcodec=rawvideo pix_fmt=rgba an=1 real_time=0 \
  </dev/null >"$work/melt.log" 2>&1 || { cat "$work/melt.log"; exit 1; }
ffmpeg -nostdin -v error -i "$work/drifted.nut" \
  -vf "select='not(mod(n\,6))',pad=iw+4:ih+4:2:2:white,tile=5x1" -frames:v 1 -update 1 \
  -y "$output"
echo "wrote $output"
