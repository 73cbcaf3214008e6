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
  # The benchmarks' peer: OpenCV's warpAffine, against which the speed goals
  # are set (benchmarks only; the module never links it).
  libopencv-imgproc-dev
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
