#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Run as root
# (or with sudo available) on Debian 12 or later.
set -euo pipefail

packages=(
  build-essential g++ cmake git pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  libopenimageio-dev libcli11-dev
  frei0r-plugins-dev ffmpeg melt
  # The fuzz targets: clang with its sanitizer and libFuzzer runtimes.
  clang libclang-rt-dev
  # Parameter files of frame ranges; the Slurm job-array test.
  nlohmann-json3-dev
  slurm-wlm munge
  # The Debian package: dpkg-shlibdeps computes its dependencies, on the
  # files that CPack finds to be binaries with file.
  dpkg-dev file
  # The editors' tests: GStreamer's frei0r element and raw-video parser,
  # kdenlive_render on a Kdenlive project, Shotcut and Kdenlive under Xvfb.
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad
  kdenlive shotcut xvfb xauth
  # The README's Shotcut picture (frei0r/editors_screenshots.sh) clicks with it.
  xdotool
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
