#!/usr/bin/env bash
# Makes a Shotcut that sees the filter folder without installing it: Shotcut
# reads filter folders only from share/shotcut beside its program, so PREFIX
# gets a copy of the program, links to Debian's files and the folder.
#   local_prefix.sh PREFIX      (then run PREFIX/bin/shotcut)
set -euo pipefail
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$prefix/bin" "$prefix/share/shotcut/qml/filters"
cp "$(command -v shotcut)" "$prefix/bin/"
for item in /usr/share/shotcut/*; do
  [[ $(basename "$item") == qml ]] || ln -s "$item" "$prefix/share/shotcut/"
done
for item in /usr/share/shotcut/qml/*; do
  [[ $(basename "$item") == filters ]] || ln -s "$item" "$prefix/share/shotcut/qml/"
done
ln -s /usr/share/shotcut/qml/filters/* "$prefix/share/shotcut/qml/filters/"
cp -r "$here/prismdrifter" "$prefix/share/shotcut/qml/filters/"
