#!/usr/bin/env bash
# Builds the Debian package (prismdrifter_VERSION_amd64.deb) from a Release
# build of the command, the module and the frei0r filter in build-package/,
# and prints the package's path. Install it with `apt-get install ./PATH`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
build=build-package
# The release preset's flags (warnings as errors) in a folder of its own, so a
# developer's build/ keeps its tests.
cmake --preset release -B "$build" -DPRISMDRIFTER_TESTS=OFF -DPRISMDRIFTER_BENCH=OFF
cmake --build "$build" -j"$jobs" --target prismdrifter QZ_Prismdrifter prismdrifter_frei0r

rm -f "$build"/prismdrifter_*.deb
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log"; exit 1; }
package=$(ls "$build"/prismdrifter_*.deb)
echo "package: $PWD/$package"
