#!/usr/bin/env bash
# Long runs with flat memory: the frei0r filter inside ffmpeg over FFMPEG_FRAMES
# frames of 1920x1080, and `prismdrifter render --frames` over CLI_FRAMES
# frames of 1920x1080, each program's resident memory sampled twice a second.
# Prints, per run: frames, minutes, resident memory at the start, after the
# warm-up (the first tenth of the run, at least 5 s) and at the end, and the growth after
# the warm-up; fails when a program fails or grows by more than BOUND_MIB.
#
#   bench/soak/memory_soak.sh BUILD [FFMPEG_FRAMES] [CLI_FRAMES] [BOUND_MIB]
#   bench/soak/memory_soak.sh build 10000 2000        # the long soak
#   bench/soak/memory_soak.sh build-asan 0 200        # leak checking on (ffmpeg skipped: 0)
#
# Under a sanitizer build the command runs with leak checking, so a leak
# fails the run at its exit.
set -euo pipefail
build=$(realpath "${1:?usage: memory_soak.sh BUILD [FFMPEG_FRAMES] [CLI_FRAMES] [BOUND_MIB]}")
ffmpeg_frames=${2:-10000}
cli_frames=${3:-2000}
bound_mib=${4:-16}
command=$build/bin/prismdrifter
filter_dir=$build/bin/frei0r

work=$(mktemp -d /tmp/prismdrifter-soak-XXXXXX)
trap '[[ -n ${SOAK_KEEP:-} ]] || rm -rf "$work"' EXIT

# Runs "$@" in the background, samples its VmRSS (KiB) into $work/rss.txt,
# and returns its exit status.
run_sampled() {
  : >"$work/rss.txt"
  "$@" &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null >>"$work/rss.txt" || true
    sleep 0.5
  done
  wait "$pid"
}

# name frames seconds: one line of figures from $work/rss.txt; fails past the bound.
report() {
  awk -v name="$1" -v frames="$2" -v seconds="$3" -v bound="$bound_mib" '
    NF { rss[n++] = $1 }
    END {
      if (n < 3) { printf "%-7s %6d frames: too short to sample\n", name, frames; exit 0 }
      warm = int(n / 10); if (warm < 10) warm = 10; if (warm >= n) warm = n - 1
      top = 0; for (i = warm; i < n; i++) if (rss[i] > top) top = rss[i]
      growth = (top - rss[warm]) / 1024
      printf "%-7s %6d frames  %6.1f min  RSS start %7.1f MiB  after warm-up %7.1f MiB  end %7.1f MiB  growth %5.1f MiB (bound %d)\n",
        name, frames, seconds / 60, rss[0] / 1024, rss[warm] / 1024, rss[n - 1] / 1024, growth, bound
      if (growth > bound) { print name ": resident memory grew past the bound"; exit 1 }
    }' "$work/rss.txt"
}

if [[ $ffmpeg_frames -gt 0 ]]; then
  start=$SECONDS
  run_sampled env FREI0R_PATH="$filter_dir" ffmpeg -nostdin -v error \
    -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v "$ffmpeg_frames" \
    -vf "format=rgba,frei0r=prismdrifter:0.5|0.5|0.024|0.3|0.55|0.02" -f null -
  report ffmpeg "$ffmpeg_frames" $((SECONDS - start))
fi

if [[ $cli_frames -gt 0 ]]; then
  # One input serves every frame; Distance is keyed so every frame differs.
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080" -frames:v 1 "$work/plate.png"
  mkdir "$work/out"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  start=$SECONDS
  run_sampled "$command" render "$work/plate.png" -o "$work/out/f.%05d.png" \
    --frames "1-$cli_frames" --set "Distance=0@1,40@$cli_frames" --compression zip:1
  report command "$cli_frames" $((SECONDS - start))
  written=$(find "$work/out" -name 'f.*.png' | wc -l)
  [[ $written -eq $cli_frames ]] || { echo "command: $written of $cli_frames frames written"; exit 1; }
fi
