#!/usr/bin/env bash
# Remakes the README's pictures of the effect in the editors, under Xvfb:
# docs/shotcut-controls.png, Shotcut's filter panel with a clip of ffmpeg's
# testsrc2 through the filter, and docs/kdenlive-effect-stack.png, Kdenlive's
# effect stack for the editors test's project at 640x360. Needs xvfb, xdotool, ffmpeg, shotcut and a
# release build (bash scripts/demo.sh).
#   bash frei0r/editors_screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# Only this filter's folder: the editors start sooner without probing the
# stock filters (Debian's are in /usr/lib/frei0r-1).
filters=$root/build/bin/frei0r
scratch=$(mktemp -d /tmp/prismdrifter-screens-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home"
ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=25 -frames:v 25 -c:v ffv1 \
  -y "$scratch/clip.mkv"

# Waits (at most 180 s) for a pattern in a log; the scripts run under
# xvfb-run source it.
cat >"$scratch/wait_for.sh" <<'SH'
wait_for() {
  for _ in $(seq 360); do
    grep -q -- "$2" "$1" && return 0
    sleep 0.5
  done
  echo "gave up waiting for '$2' in $1" >&2
  return 1
}
SH

# Shotcut: a copy of the program beside a share/shotcut of links to Debian's
# files and the filter folder, since it reads filter folders only there.
prefix=$scratch/shotcut
bash frei0r/shotcut/local_prefix.sh "$prefix"
cat >"$scratch/shot.mlt" <<MLT
<?xml version="1.0" encoding="utf-8"?>
<mlt LC_NUMERIC="C" version="7.12.0">
  <profile description="640x360" width="640" height="360" progressive="1" sample_aspect_num="1"
    sample_aspect_den="1" display_aspect_num="16" display_aspect_den="9" frame_rate_num="25"
    frame_rate_den="1" colorspace="709"/>
  <producer id="producer0" in="0" out="24">
    <property name="resource">$scratch/clip.mkv</property>
    <property name="mlt_service">avformat</property>
    <filter id="filter0">
      <property name="mlt_service">frei0r.prismdrifter</property>
      <property name="Distance">0.06</property>
      <property name="Direction">0.125</property>
      <property name="Blend Method">Negative Add</property>
      <property name="Tiling">Repeat</property>
    </filter>
  </producer>
</mlt>
MLT
# Clicks: the toolbar's Filters button, then the filter in the list.
cat >"$scratch/shotcut.sh" <<SH
set -e
source "$scratch/wait_for.sh"
HOME=$scratch/home FREI0R_PATH=$filters "$prefix/bin/shotcut" --noupgrade "$scratch/shot.mlt" \
  >"$scratch/shotcut.log" 2>&1 &
pid=\$!
wait_for "$scratch/shotcut.log" 'added filter "Prismdrifter"'
sleep 15
xdotool windowsize "\$(xdotool search --sync --onlyvisible --name Shotcut | head -1)" 1280 1024
sleep 2
xdotool mousemove 794 50 click 1
sleep 4
xdotool mousemove 104 165 click 1
sleep 6
ffmpeg -v error -f x11grab -video_size 1280x760 -i "\$DISPLAY" -frames:v 1 -y "$root/docs/shotcut-controls.png"
kill \$pid
SH
xvfb-run -a -s '-screen 0 1280x1024x24' bash "$scratch/shotcut.sh"

# Kdenlive: the editors test's project at 640x360 on a clip of testsrc2, the
# description in a data folder of its own, a temporary folder of its own (a
# lock file left there asks about a crash before any window). Clicks: the
# clip in the timeline, then the stack's splitters dragged wider.
kdenlive_home=$scratch/kdenlive
mkdir -p "$kdenlive_home/home/.config" "$kdenlive_home/data/kdenlive/effects" "$kdenlive_home/tmp"
cp frei0r/kdenlive/frei0r_prismdrifter.xml "$kdenlive_home/data/kdenlive/effects/"
printf '[unmanaged]\nforce_breeze=true\nuse_dark_breeze=true\n[version]\nversion=%s\n' \
  "$(dpkg-query -W -f='${Version}' kdenlive | sed 's/-.*//')" >"$kdenlive_home/home/.config/kdenliverc"
ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=25 -frames:v 50 -c:v ffv1 \
  -y "$kdenlive_home/clip.nut"
sed -e 's/width="48" height="30"/width="640" height="360"/' \
  -e 's/description="48x30 25fps"/description="640x360 25fps"/' \
  -e 's/display_aspect_num="48"/display_aspect_num="16"/' \
  -e 's/display_aspect_den="30"/display_aspect_den="9"/' -e 's/48x30/640x360/' \
  -e 's/00:00:00.160/00:00:01.960/g' -e 's/<property name="length">5</<property name="length">50</' \
  -e 's/<property name="Reference Width">48</<property name="Reference Width">640</' \
  -e "s|>clip.nut<|>$kdenlive_home/clip.nut<|" -e '/<consumer/d' \
  tests/editors/fixtures/prismdrifter.kdenlive >"$kdenlive_home/shot.kdenlive"
cat >"$scratch/kdenlive.sh" <<SH
set -e
source "$scratch/wait_for.sh"
HOME=$kdenlive_home/home XDG_DATA_HOME=$kdenlive_home/data TMPDIR=$kdenlive_home/tmp \\
  FREI0R_PATH=$filters QT_LOGGING_RULES='*.debug=true;qt.*.debug=false' \\
  dbus-run-session -- kdenlive "$kdenlive_home/shot.kdenlive" >"$scratch/kdenlive.log" 2>&1 &
pid=\$!
wait_for "$scratch/kdenlive.log" 'Registering action'
# The project's clip reaches the timeline well after the window opens.
sleep 30
for window in \$(xdotool search --onlyvisible --class kdenlive); do
  xdotool windowsize "\$window" 1280 1024
done
sleep 5
xdotool mousemove 182 600 click 1
sleep 3
drag() {
  xdotool mousemove "\$1" 256; sleep 0.5; xdotool mousedown 1; sleep 0.5
  for x in "\${@:2}"; do xdotool mousemove "\$x" 256; sleep 0.3; done
  xdotool mouseup 1; sleep 1
}
drag 373 400 450 500 550 600 640
drag 225 200 170 140 120
xdotool mousemove 900 700
sleep 3
ffmpeg -v error -f x11grab -video_size 1280x1024 -i "\$DISPLAY" -frames:v 1 -vf crop=1280:445:0:0 \\
  -y "$root/docs/kdenlive-effect-stack.png"
kill \$pid
SH
xvfb-run -a -s '-screen 0 1280x1024x24' bash "$scratch/kdenlive.sh"
