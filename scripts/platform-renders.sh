#!/usr/bin/env bash
# The same renders on every platform (docs/platforms.md): the table of random
# settings rendered through the module on Linux x86-64 (build/), on arm64
# under qemu (build-arm64/) and on Windows under Wine (build-windows/), and
# compared bit for bit with x86-64's; then the same with the module whose
# sin, cos and pow are one shared code (QZ_Prismdrifter_shared_math), and the
# platforms' own sin, cos and pow compared. Fails when renders with the
# shared functions differ: such a difference has another cause, a fault.
# Needs the three builds (presets release, arm64 and windows).
# Usage: platform-renders.sh [SETTINGS]
set -euo pipefail
cd "$(dirname "$0")/.."
settings=${1:-300}
out=build/platform-renders
mkdir -p "$out"

run_on() {
  local platform=$1
  shift
  case $platform in
    x86-64) "$@" ;;
    arm64) qemu-aarch64-static -L /usr/aarch64-linux-gnu "$@" ;;
    windows) env WINEPREFIX="$PWD/build-windows/wine-prefix" WINEDEBUG=-all /usr/lib/wine/wine64 "$@" ;;
  esac
}

for platform in x86-64 arm64 windows; do
  case $platform in
    x86-64) bin=build/bin tool=platform_renders suffix=so ;;
    arm64) bin=build-arm64/bin tool=platform_renders suffix=so ;;
    windows) bin=build-windows/bin tool=platform_renders.exe suffix=dll ;;
  esac
  run_on $platform "$bin/$tool" render "$bin/QZ_Prismdrifter.$suffix" "$out/$platform.renders" "$settings"
  run_on $platform "$bin/$tool" render "$bin/QZ_Prismdrifter_shared_math.$suffix" \
    "$out/$platform-shared-math.renders" "$settings"
  run_on $platform "$bin/$tool" functions "$out/$platform.functions"
done

compare=build/bin/platform_renders
status=0
for platform in arm64 windows; do
  echo "==== $platform against x86-64: the module"
  $compare compare "$out/x86-64.renders" "$out/$platform.renders"
  echo "==== $platform against x86-64: the platforms' sin, cos and pow"
  $compare compare-functions "$out/x86-64.functions" "$out/$platform.functions"
  echo "==== $platform against x86-64: the module with shared sin, cos and pow"
  shared=$($compare compare "$out/x86-64-shared-math.renders" "$out/$platform-shared-math.renders")
  echo "$shared" | tail -n 1
  if [ "$(echo "$shared" | tail -n 1)" != "0 of $((settings * 6)) renders differ" ]; then
    echo "$shared"
    echo "platform-renders: $platform renders differently with the same sin, cos and pow" >&2
    status=1
  fi
done
exit $status
