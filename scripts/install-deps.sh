#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Run as root
# (or with sudo available) on Debian 12 or later.
set -euo pipefail

packages=(
  build-essential g++ cmake git pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  libopenimageio-dev libcli11-dev
  frei0r-plugins-dev ffmpeg melt
  # The fuzz targets: clang with its sanitizer and libFuzzer runtimes; the
  # format check: clang-format.
  clang libclang-rt-dev clang-format
  # Parameter files of frame ranges; the Slurm job-array test.
  nlohmann-json3-dev
  slurm-wlm munge
  # The Debian package: dpkg-shlibdeps computes its dependencies, on the
  # files that CPack finds to be binaries with file.
  dpkg-dev file
  # The Python module: pybind11 against Debian's python3; its tests use numpy,
  # pytest and OpenImageIO's Python module, its benchmark OpenCV's.
  pybind11-dev python3-dev python3-numpy python3-pytest python3-openimageio python3-opencv
  # The preview's browser test: Debian's chromium, driven by playwright-core
  # from npm (installed below into tests/browser/node_modules).
  chromium nodejs npm
  # The editors' tests: GStreamer's frei0r element and raw-video parser,
  # kdenlive_render on a Kdenlive project, Shotcut and Kdenlive under Xvfb.
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad
  kdenlive shotcut xvfb xauth
  # The benchmarks' peer: OpenCV's warpAffine, against which the speed goals
  # are set (benchmarks only; the module never links it).
  libopencv-imgproc-dev
  # The manual page's check (man), bash completion's test (bash-completion and
  # script from bsdutils), the package's check (lintian).
  man-db bash-completion bsdutils lintian
  # The README's Shotcut picture (frei0r/editors_screenshots.sh) clicks with it.
  xdotool
  # The cross builds: arm64 with its tests under qemu-user, Windows x64 with
  # MinGW-w64 and its tests under Wine; GoogleTest built for each from
  # Debian's sources.
  g++-aarch64-linux-gnu qemu-user-static
  g++-mingw-w64-x86-64-posix wine64
  googletest
)

missing=()
for package in "${packages[@]}"; do
  # A Node.js from elsewhere (NodeSource's, say) brings its own npm and
  # conflicts with Debian's: keep it.
  if [ "$package" = npm ] || [ "$package" = nodejs ]; then
    if command -v node >/dev/null && command -v npm >/dev/null; then
      continue
    fi
  fi
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
  fi
  echo "install-deps: installing ${missing[*]}"
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The browser test's driver, playwright-core, from the npm registry at the
# version its lock file pins (it downloads no browser: the test uses chromium).
browser_tests="$(cd "$(dirname "$0")/../tests/browser" && pwd)"
if [ ! -d "$browser_tests/node_modules/playwright-core" ]; then
  echo "install-deps: npm ci in tests/browser"
  # Node.js trusts only its own copy of the root certificates; a network whose
  # proxy's certificate the system trusts (a company's, say) needs the system's.
  system_certificates=/etc/ssl/certs/ca-certificates.crt
  if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$system_certificates" ]; then
    export NODE_EXTRA_CA_CERTS=$system_certificates
  fi
  # Everything else works without it: on failure the browser test says it is
  # skipped and why, and this step tries again on the next run.
  if ! (cd "$browser_tests" && npm ci --no-audit --no-fund); then
    echo "install-deps: could not install playwright-core from the npm registry;" \
      "the browser test will be skipped" >&2
  fi
fi
