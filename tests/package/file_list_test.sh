#!/usr/bin/env bash
# Packs a built tree with `cpack -G DEB` and compares the package with what it
# must hold: every file and folder with its mode (expected_files.txt beside
# this script, the one list to update when a file is added), the project's
# version in its name, control file and changelog, and dependencies computed
# from the binaries.
#   file_list_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d /tmp/prismdrifter-package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# The staging tree and the package go to a folder of their own, not into the
# build folder that other tests are using.
(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$scratch/prismdrifter_${version}_amd64.deb
[[ -f $deb ]] || { echo "no $(basename "$deb"); cpack made:"; ls "$scratch"; exit 1; }

failed=0
fail() { echo "$*"; failed=1; }

dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$scratch/files.txt"
diff -u "$here/expected_files.txt" "$scratch/files.txt" >"$scratch/files.diff" ||
  fail "the package's files differ from expected_files.txt (- expected, + packed):
$(tail -n +3 "$scratch/files.diff")"

[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
  fail "control Version is $(dpkg-deb -f "$deb" Version), not $version"
# dpkg-shlibdeps names the libraries of the command and the module; without
# them apt-get would install a command that cannot start.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libopenimageio libcpp-httplib; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: '$depends'"
done

dpkg-deb -x "$deb" "$scratch/root"
changelog_version=$(gzip -dc "$scratch/root/usr/share/doc/prismdrifter/changelog.gz" |
  sed -n '1s/^prismdrifter (\([^)]*\)).*/\1/p')
[[ $changelog_version == "$version" ]] ||
  fail "changelog's first entry is '$changelog_version', not $version (add an entry to cmake/debian/changelog)"

[[ $failed == 0 ]] && echo "package $(basename "$deb") holds what it must"
exit "$failed"
