#!/usr/bin/env bash
# Packs a built tree with `cpack -G DEB` and compares the two packages with
# what they must hold: every file and folder with its mode (expected_files.txt
# for prismdrifter, expected_files_python3.txt for python3-prismdrifter, the
# lists to update when a file is added), the project's version in their
# names, control files and changelogs, dependencies computed from the
# binaries and those of the Python module, no maintainer scripts, and a
# lintian run with no error and no warning where lintian is installed.
#   file_list_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d /tmp/prismdrifter-package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# The staging tree and the packages go to a folder of their own, not into the
# build folder that other tests are using.
(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }

failed=0
fail() { echo "$*"; failed=1; }

# check_package NAME EXPECTED_FILES LIBRARY...: the package's files, version,
# changelog and that Depends names each LIBRARY.
check_package() {
  local name=$1 expected=$2
  shift 2
  local deb=$scratch/${name}_${version}_amd64.deb
  [[ -f $deb ]] || { fail "no $(basename "$deb"); cpack made: $(ls "$scratch")"; return; }
  dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$scratch/$name.files"
  diff -u "$here/$expected" "$scratch/$name.files" >"$scratch/$name.diff" ||
    fail "$name's files differ from $expected (- expected, + packed):
$(tail -n +3 "$scratch/$name.diff")"
  [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
    fail "$name: control Version is $(dpkg-deb -f "$deb" Version), not $version"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in "$@"; do
    [[ $depends == *"$library"* ]] || fail "$name: Depends lacks '$library': '$depends'"
  done
  dpkg-deb -e "$deb" "$scratch/$name.control"
  for script in preinst postinst prerm postrm; do
    [[ ! -e $scratch/$name.control/$script ]] || fail "$name has a $script, which nothing needs"
  done
  dpkg-deb -x "$deb" "$scratch/$name.root"
  local changelog_version
  changelog_version=$(gzip -dc "$scratch/$name.root/usr/share/doc/$name/changelog.gz" |
    sed -n '1s/^prismdrifter (\([^)]*\)).*/\1/p')
  [[ $changelog_version == "$version" ]] ||
    fail "$name: changelog's first entry is '$changelog_version', not $version (add an entry to cmake/debian/changelog)"
}

# dpkg-shlibdeps names the libraries of the command and the module; without
# them apt-get would install a command that cannot start. The Python module
# needs the interpreter it was built for, numpy and the main package's module.
check_package prismdrifter expected_files.txt libc6 libstdc++6 libopenimageio
check_package python3-prismdrifter expected_files_python3.txt libc6 "prismdrifter (= $version)" \
  "python3 (>= 3." "python3 (<< 3." python3-numpy

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning --tag-display-limit 0 "$scratch"/*.deb >"$scratch/lintian.txt" 2>&1 ||
    fail "lintian reports errors or warnings:
$(grep -E '^[EW]: ' "$scratch/lintian.txt" || cat "$scratch/lintian.txt")"
else
  echo "note: lintian is not installed; the packages were not linted"
fi

[[ $failed == 0 ]] && echo "the packages hold what they must"
exit "$failed"
