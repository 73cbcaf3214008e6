#!/usr/bin/env bash
# Builds the Debian packages from a Release build in build-package/:
# prismdrifter_VERSION_amd64.deb (the command, the module, the frei0r filter,
# the manual page, completion and the editors' files) and
# python3-prismdrifter_VERSION_amd64.deb (the Python module), and prints
# their paths. Install them with `apt-get install ./PATH...`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
build=build-package
# The release preset's flags (warnings as errors) in a folder of its own, so a
# developer's build/ keeps its tests.
cmake --preset release -B "$build" -DPRISMDRIFTER_TESTS=OFF -DPRISMDRIFTER_BENCH=OFF
cmake --build "$build" -j"$jobs" --target prismdrifter QZ_Prismdrifter prismdrifter_frei0r \
  prismdrifter_python prismdrifter_manual_page

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log"; exit 1; }
for package in prismdrifter python3-prismdrifter; do
  deb=$(ls "$build"/${package}_*_amd64.deb)
  echo "package: $PWD/$deb"
done
