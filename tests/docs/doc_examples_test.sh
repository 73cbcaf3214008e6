#!/usr/bin/env bash
# Runs every fenced `sh` and `python` block of README.md and docs/*.md
# against a build, as
# a user who followed the README's quick start would: in a fresh folder that
# holds the files the examples name (photo.jpg, plate.exr, in.mkv, ...) and
# `build` (the build folder), with only the build's bin folder added to a
# plain Debian PATH; the examples `render --help` shows run the same way. A
# block marked `<!-- doc-test: skip (REASON) -->` is listed, not run. Shell
# blocks run under `bash -e -o pipefail`, so their first failing line fails
# them; Python blocks under Debian's python3 with the build's module on
# PYTHONPATH, as the quick start sets it. The report names the file and line.
#   doc_examples_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
scratch=$(mktemp -d /tmp/prismdrifter-doc-examples-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

(cd "$source_dir" && /usr/bin/python3 tests/docs/extract_examples.py "$scratch/blocks" README.md docs/*.md)

# The files the examples read, small so the examples run in seconds.
fixtures=$scratch/fixtures
mkdir -p "$fixtures"
ln -s "$build_dir" "$fixtures/build"
for folder in frei0r scripts docs bench; do ln -s "$source_dir/$folder" "$fixtures/$folder"; done
command=$build_dir/bin/prismdrifter
(
  cd "$fixtures"
  "$command" render -q -o photo.jpg
  "$command" render -q -o plate.exr
  "$command" render -q -o plate.png
  "$command" render -q -o shot.png
  "$command" render -q -o shot.%04d.exr --frames 1-48 --downsample 1/8
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x640 -frames:v 1 -pix_fmt rgb24 frame.tif
  # Motion JPEG, which ffmpeg, melt and GStreamer's base and good plug-ins all decode.
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x180:rate=25 -frames:v 10 -c:v mjpeg \
    -q:v 3 in.mkv
) || { echo "could not make the examples' input files"; exit 1; }

# The examples `render --help` shows (and the manual page with it) run too.
"$command" render --help | sed -n '/^Examples:/,/^$/s/^  \(prismdrifter .*\)/\1/p' \
  >"$scratch/blocks/help.sh"
[[ -s $scratch/blocks/help.sh ]] || { echo "render --help shows no examples"; exit 1; }
echo "prismdrifter render --help, Examples" >"$scratch/blocks/help.where"

failed=0
ran=0
for block in "$scratch"/blocks/*.sh "$scratch"/blocks/*.py; do
  [[ -e $block ]] || continue
  where=$(cat "${block%.*}.where")
  work=$scratch/run/$(basename "$block")
  case $block in
    *.py) run=(env PYTHONPATH="$build_dir/bin" /usr/bin/python3 "$block") ;;
    *) run=(bash -e -o pipefail "$block") ;;
  esac
  mkdir -p "$work/home" "$work/tmp"
  cp -a "$fixtures/." "$work/"
  ran=$((ran + 1))
  if (cd "$work" && env -i HOME="$work/home" TMPDIR="$work/tmp" LANG=C.UTF-8 \
        PATH="$build_dir/bin:/usr/local/bin:/usr/bin:/bin" \
        timeout 300 "${run[@]}" </dev/null >"$work/output.txt" 2>&1); then
    echo "ok    $where"
  else
    status=$?
    failed=$((failed + 1))
    echo "FAIL  $where (exit $status); the block:"
    sed 's/^/      /' "$block"
    echo "      its output's last lines:"
    tail -n 15 "$work/output.txt" | sed 's/^/      | /'
  fi
done
while IFS= read -r line; do echo "skip  $line"; done <"$scratch/blocks/skipped.txt"
echo "$ran examples run, $failed failed"
[[ $ran -gt 0 && $failed -eq 0 ]]
