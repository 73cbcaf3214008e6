#!/usr/bin/env bash
# The main job: installs what the build needs, builds the command, the frei0r
# filter, the OpenFX bundle and the Python module into build/, renders the built-in test pattern
# with the red and blue channels drifted apart, and says where each piece is
# and how to put it to use. Stops with a message naming what could not be
# built, rather than leaving a build that the README's examples then fail on.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPRISMDRIFTER_TESTS=OFF -DPRISMDRIFTER_BENCH=OFF

# Each piece: its target and the file it leaves.
targets=(prismdrifter prismdrifter_frei0r prismdrifter_ofx prismdrifter_python)
# The target list goes to a file first: grep -q would stop reading at the
# first match and kill the writer under pipefail.
cmake --build build --target help >build/demo-targets.txt
missing=()
for target in "${targets[@]}"; do
  grep -Eq "(^|[ .])${target}(\$|[ :])" build/demo-targets.txt || missing+=("$target")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "demo: cannot build ${missing[*]}: the configure step above says why" \
    "(prismdrifter_frei0r needs frei0r.h from frei0r-plugins-dev, prismdrifter_python" \
    "needs pybind11-dev and python3-dev; scripts/install-deps.sh installs them)" >&2
  exit 1
fi
cmake --build build -j"$jobs" --target "${targets[@]}"

command=build/bin/prismdrifter
filter=build/bin/frei0r/prismdrifter.so
ofx_plugin=build/ofx/Prismdrifter.ofx.bundle/Contents/Linux-x86-64/Prismdrifter.ofx
python_module=$(find build/bin -maxdepth 1 -name 'prismdrifter.*.so' -print -quit)
for built in "$command" "$filter" "$ofx_plugin" "$python_module"; do
  if [ -z "$built" ] || [ ! -f "$built" ]; then
    echo "demo: the build finished but left no ${built:-Python module (build/bin/prismdrifter.*.so)}" >&2
    exit 1
  fi
done

mkdir -p out
"$command" render -o out/prismdrifter-demo.png --set Distance=12
echo "demo: wrote out/prismdrifter-demo.png"
cat <<EOF

The command:        $PWD/$command
The frei0r filter:  $PWD/$filter  (ffmpeg, melt, GStreamer)
The OpenFX plug-in: $PWD/build/ofx/Prismdrifter.ofx.bundle  (Natron, Resolve)
The Python module:  $PWD/$python_module

To use them from this shell:
  export PATH=$PWD/build/bin:\$PATH
  export FREI0R_PATH=$PWD/build/bin/frei0r
  export OFX_PLUGIN_PATH=$PWD/build/ofx
  export PYTHONPATH=$PWD/build/bin
EOF
