#!/usr/bin/env bash
# Checks the Debian package the way a new machine gets it. As root, from the
# repository:
#   1. in a fresh minimal Debian 12 root, a clone of this repository's HEAD
#      runs scripts/package.sh;
#   2. in a second fresh root, without build tools, `apt-get install ./DEB...`
#      pulls in what the two packages need; the command runs, its manual page
#      renders and its completion is in place; Debian's python3 imports the
#      Python module and renders; ffmpeg and melt (installed as a user would)
#      find the filter with no environment set, and their frames equal the
#      command's render of the same frame;
#   3. `apt-get remove` and `purge` leave no file of the packages.
# One line per check; exits non-zero if any fails. The minimal root is made
# once with debootstrap (as ../shared/tools/fresh-debian-check does) and kept
# at /tmp/fresh-debian-root; the runs use copies in /tmp/package-check-build
# and /tmp/package-check-install, the package and logs go to /tmp/package-check.
set -uo pipefail
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel) || exit 2
[ "$(id -u)" -eq 0 ] || { echo "run it as root (it uses debootstrap and chroot)"; exit 2; }

base=/tmp/fresh-debian-root
build_root=/tmp/package-check-build
install_root=/tmp/package-check-install
out=/tmp/package-check

if [ ! -x "$base/usr/bin/apt-get" ]; then
  command -v debootstrap >/dev/null || { apt-get update && apt-get install -y debootstrap; } >/dev/null 2>&1 \
    || { echo "could not install debootstrap"; exit 1; }
  mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null)
  [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null)
  echo "making a minimal Debian 12 root (once)..."
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >/tmp/fresh-debian-root.log 2>&1 \
    || { echo "debootstrap failed: see /tmp/fresh-debian-root.log"; exit 1; }
fi

unmount_root() {
  for m in proc dev/pts; do
    if mountpoint -q "$1/$m" 2>/dev/null; then umount "$1/$m"; fi
  done
}
fresh_root() {
  unmount_root "$1"
  rm -rf "$1" && cp -a "$base" "$1" && cp /etc/resolv.conf "$1/etc/resolv.conf"
  mount --bind /proc "$1/proc" && mount --bind /dev/pts "$1/dev/pts"
}
trap 'unmount_root "$build_root"; unmount_root "$install_root"' EXIT

# in_root ROOT COMMAND: runs COMMAND under bash in ROOT with a bare environment.
in_root() {
  chroot "$1" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "set -euo pipefail; $2" </dev/null
}

passed=0
failed=0
step=0
# check NAME ROOT COMMAND: one line saying ok or FAIL, with the log's end on failure.
check() {
  step=$((step + 1))
  local log=$out/$step.log start=$SECONDS
  if in_root "$2" "$3" >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "ok    $1 ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1))
    echo "FAIL  $1 ($((SECONDS - start)) s, log: $log); its last lines:"
    tail -n 12 "$log" | sed 's/^/      /'
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

rm -rf "$out" && mkdir -p "$out"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "note: uncommitted changes are not checked; the check builds HEAD"
fi

# 1. The package from a clone of HEAD, on a machine that starts with nothing.
fresh_root "$build_root"
git clone -q "$repo" "$build_root/root/project" && git -C "$build_root/root/project" fetch -q "$repo" HEAD &&
  git -C "$build_root/root/project" checkout -q FETCH_HEAD || { echo "FAIL  clone $repo"; exit 1; }
check "scripts/package.sh builds the package in a fresh Debian 12 root" "$build_root" \
  'cd /root/project && bash scripts/package.sh'
deb=$(ls "$build_root"/root/project/build-package/prismdrifter_*_amd64.deb 2>/dev/null | head -n 1)
python_deb=$(ls "$build_root"/root/project/build-package/python3-prismdrifter_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] && [ -n "$python_deb" ] || { echo "FAIL  scripts/package.sh left no two packages"; failed=$((failed + 1)); finish; }
cp "$deb" "$python_deb" "$out/" && deb_name=$(basename "$deb") && python_deb_name=$(basename "$python_deb")
version=$(dpkg-deb -f "$deb" Version)
unmount_root "$build_root"
rm -rf "$build_root"

# 2. Installed on a second fresh root, as a render node or workstation gets it.
fresh_root "$install_root"
mkdir -p "$install_root/root/check" && cp "$out/$deb_name" "$out/$python_deb_name" "$install_root/root/check/"
check "the install root has no build tools" "$install_root" \
  '! command -v c++ && ! command -v cmake && ! command -v dpkg-shlibdeps && ! command -v ffmpeg'
check "apt-get install ./$deb_name ./$python_deb_name pulls in what they need" "$install_root" \
  "cd /root/check && apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y ./$deb_name ./$python_deb_name"
[ "$failed" -eq 0 ] || finish
in_root "$install_root" 'dpkg -L prismdrifter python3-prismdrifter' >"$out/files.txt" 2>&1
check "prismdrifter --version says $version" "$install_root" \
  "cd /root/check && prismdrifter --version | tee version.txt && grep -qF '$version' version.txt"
check "prismdrifter renders the test pattern" "$install_root" \
  'cd /root/check && prismdrifter render -o pattern.png --set Distance=12 && test -s pattern.png'
check "the manual page and the completion are in place" "$install_root" '
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends man-db >/dev/null
  test -f /usr/share/bash-completion/completions/prismdrifter
  man --warnings -l /usr/share/man/man1/prismdrifter.1.gz >page.txt 2>warnings.txt
  grep -q "prismdrifter render" page.txt && test ! -s warnings.txt'
check "Debian's python3 imports the module and renders" "$install_root" \
  '/usr/bin/python3 -c "import numpy, prismdrifter; print(prismdrifter.render(numpy.zeros((4, 6, 4), numpy.uint8), Distance=2).shape)"'

# The filter's hosts are only suggested; an editing machine installs them.
check "ffmpeg and melt install beside it" "$install_root" \
  'DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ffmpeg melt'
# One RGBA frame with transparent parts, and the command's renders of it as
# raw RGBA bytes: at the defaults, and at Distance 25 pixels (0.05 x 500).
check "the command renders the reference frames" "$install_root" '
  cd /root/check
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=96x64,format=rgba,geq=r=r(X\,Y):g=g(X\,Y):b=b(X\,Y):a=if(lt(X\,24)\,0\,255)" \
    -frames:v 1 -y in.png
  ffmpeg -nostdin -v error -i in.png -c:v rawvideo -pix_fmt rgba -y in.nut
  prismdrifter render in.png -o default.png --depth 8
  prismdrifter render in.png -o distance.png --depth 8 --set Distance=25
  for name in default distance; do
    ffmpeg -nostdin -v error -i $name.png -f rawvideo -pix_fmt rgba -y $name.rgba
  done
  test "$(stat -c %s default.rgba)" -eq $((96 * 64 * 4))'
check "ffmpeg -vf frei0r=prismdrifter finds the filter and equals the render" "$install_root" '
  cd /root/check
  ffmpeg -nostdin -v error -i in.png -vf frei0r=prismdrifter -f rawvideo -pix_fmt rgba -y ffmpeg.rgba
  cmp ffmpeg.rgba default.rgba
  ffmpeg -nostdin -v error -i in.png -vf "frei0r=prismdrifter:0.5|0.5|0.05" -f rawvideo -pix_fmt rgba \
    -y ffmpeg-distance.rgba
  cmp ffmpeg-distance.rgba distance.rgba'
# melt needs a profile of the frame'"'"'s own size, with a description.
check "melt -filter frei0r.prismdrifter finds the filter and equals the render" "$install_root" '
  cd /root/check
  printf "%s\n" "description=96x64 25 fps" width=96 height=64 frame_rate_num=25 frame_rate_den=1 \
    progressive=1 sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=3 display_aspect_den=2 \
    colorspace=709 >profile
  for run in default:Distance=0.2 distance:Distance=0.05; do
    # melt now and then hangs before its first frame, filter or none: such a
    # run is ended and tried again, three runs at most.
    for attempt in 1 2 3; do
      status=0
      timeout 120 melt -silent -profile profile in.nut in=0 out=0 length=1 \
        -filter frei0r.prismdrifter "${run#*:}" \
        -consumer avformat:melt.rgba f=rawvideo vcodec=rawvideo pix_fmt=rgba an=1 real_time=0 ||
        status=$?
      [ "$status" -ne 124 ] && break
    done
    [ "$status" -eq 0 ]
    cmp melt.rgba "${run%%:*}.rgba"
  done'

# 3. Removal, then purge: no file the package installed is left, and no
# folder of it that no other package owns.
leftovers='
  while IFS= read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      dpkg -S "$path" >/dev/null 2>&1 || { echo "left: $path/"; exit 1; }
    elif [ -e "$path" ] || [ -L "$path" ]; then
      echo "left: $path"; exit 1
    fi
  done <check/files.txt'
cp "$out/files.txt" "$install_root/root/check/files.txt"
check "apt-get remove leaves no file of the packages" "$install_root" \
  "cd /root && apt-get remove -y prismdrifter python3-prismdrifter && $leftovers"
# Packages without conffiles or maintainer scripts leave dpkg's list on
# removal already; purge whichever it still knows.
check "apt-get purge leaves no trace of the packages" "$install_root" \
  "cd /root && known=\$(dpkg-query -W -f '\${Package}\\n' prismdrifter python3-prismdrifter 2>/dev/null || true) &&
   if [ -n \"\$known\" ]; then apt-get purge -y \$known; fi &&
   ! dpkg -s prismdrifter 2>/dev/null && ! dpkg -s python3-prismdrifter 2>/dev/null && $leftovers"
unmount_root "$install_root"
rm -rf "$install_root"
echo "packages: $out/$deb_name $out/$python_deb_name"
finish
