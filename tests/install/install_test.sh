#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs what was installed from
# there: the command must find the installed module (nothing of the build
# folder is left on its way), and the frei0r filter must load it in ffmpeg.
#   install_test.sh BUILD_DIR WITH_FFMPEG(0|1)
set -euo pipefail
build=$1
with_ffmpeg=$2
prefix=$(mktemp -d /tmp/prismdrifter-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/prismdrifter lib/prismdrifter/QZ_Prismdrifter.so \
    lib/prismdrifter/prismdrifter_images.so share/doc/prismdrifter/README.md \
    share/doc/prismdrifter/docs/prismdrifter-demo.png; do
  [[ -f $prefix/$file ]] || { echo "not installed: $file"; exit 1; }
done

# The OpenFX bundle under the prefix (for a /usr prefix /usr/OFX/Plugins, where
# hosts look; elsewhere they find it through OFX_PLUGIN_PATH), its module inside.
bundle=$prefix/OFX/Plugins/Prismdrifter.ofx.bundle/Contents
for file in Info.plist Linux-x86-64/Prismdrifter.ofx Linux-x86-64/QZ_Prismdrifter.so; do
  [[ -f $bundle/$file ]] || { echo "not installed: OFX/Plugins/Prismdrifter.ofx.bundle/Contents/$file"; exit 1; }
done

# Run from elsewhere, by a copy of the prefix at another path: the command
# finds its module relative to itself, not by the path it was installed to.
moved=$prefix/moved
mkdir "$moved" && cp -a "$prefix/bin" "$prefix/lib" "$moved/"
command=$moved/bin/prismdrifter
cd "$prefix"
"$command" describe | grep -q "QZ Prismdrifter" || { echo "describe did not name the effect"; exit 1; }
"$command" render -o "$prefix/tiny.png" --downsample 1/8 --set Distance=12
[[ -s $prefix/tiny.png ]] || { echo "no render"; exit 1; }

if [[ -f $prefix/lib/frei0r-1/prismdrifter.so && $with_ffmpeg == 1 ]] && command -v ffmpeg >/dev/null; then
  FREI0R_PATH=$moved/lib/frei0r-1 ffmpeg -v error -f lavfi -i testsrc2=size=64x48 -frames:v 1 \
    -vf "format=rgba,frei0r=prismdrifter:0.5|0.5|0.02" -f null - ||
    { echo "ffmpeg could not run the installed filter"; exit 1; }
fi
# The Python module, where Debian's python3 looks under /usr/local and /usr,
# loads the installed module from the moved prefix too.
python_dir=$(cd "$prefix" && ls -d lib/python3*/dist-packages 2>/dev/null || true)
if [[ -n $python_dir ]]; then
  for root in /usr/local /usr; do
    /usr/bin/python3 -c "import sys; sys.exit('$root/$python_dir' not in sys.path)" ||
      { echo "Debian's python3 does not search $root/$python_dir"; exit 1; }
  done
  PYTHONPATH=$moved/$python_dir /usr/bin/python3 -c "
import numpy, prismdrifter
assert prismdrifter.__file__.startswith('$moved/')
image = numpy.zeros((6, 8, 4), numpy.uint8)
assert prismdrifter.render(image, Distance=2).shape == (6, 8, 4)
" || { echo "the installed Python module did not render"; exit 1; }
fi
echo "installed and ran from $moved"
