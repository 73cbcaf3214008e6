#!/usr/bin/env bash
# Bash completion as a user meets it: the build installed into a scratch
# prefix, an interactive bash (on a pseudo-terminal, through script(1)) with
# Debian's bash-completion, which finds share/bash-completion/completions/
# prismdrifter there by itself, and keys typed with TABs. A shell function
# named prismdrifter stands in for the command on Enter and prints the
# arguments the completed line gave it; the completion itself asks the
# installed command.
#   completion_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
loader=/usr/share/bash-completion/bash_completion
if [[ ! -f $loader ]] || ! command -v script >/dev/null; then
  echo "skipped: needs bash-completion and script(1)"
  exit 77
fi
scratch=$(mktemp -d /tmp/prismdrifter-completion-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
[[ -f $scratch/prefix/share/bash-completion/completions/prismdrifter ]] ||
  { echo "not installed: share/bash-completion/completions/prismdrifter"; exit 1; }

cat >"$scratch/rc" <<RC
export XDG_DATA_DIRS=$scratch/prefix/share
export PATH=$scratch/prefix/bin:/usr/bin:/bin
source $loader
prismdrifter() { local IFS='|'; printf 'ARGS<%s>\n' "\$*"; }
bind 'set bell-style none'
RC

# typed keys (\t a TAB) | the arguments the line then holds, "|" between them
cases=(
  'prismdrifter ren\t -o x.png|render|-o|x.png'
  'prismdrifter render --no-cl\t|render|--no-clobber'
  'prismdrifter describe --js\t|describe|--json'
  'prismdrifter render --set Dist\t30|render|--set|Distance=30'
  'prismdrifter render --set weight\\ g\t5|render|--set|Weight Green=5'
  'prismdrifter render --set Tiling=Mi\t|render|--set|Tiling=Mirror'
  'prismdrifter render --set tiling=s\t|render|--set|tiling=Slide'
  'prismdrifter render --set Blend\\ M\tN\t|render|--set|Blend Method=Negative Add'
  'prismdrifter render --set "Blend M\tN\t|render|--set|Blend Method=Negative Add'
  'prismdrifter render --set "Blend Method=n\t|render|--set|Blend Method=Negative Add'
  # A group holds no value: nothing to complete, the word stays as typed.
  'prismdrifter render --set Transf\t|render|--set|Transf'
)

failed=0
for entry in "${cases[@]}"; do
  keys=${entry%%|*}
  expected=${entry#*|}
  output=$(printf "$keys\\n" | HOME=$scratch timeout 20 script -q -c "bash --rcfile $scratch/rc -i" /dev/null 2>&1 || true)
  got=$(printf '%s\n' "$output" | tr -d '\r' | sed -n 's/.*ARGS<\(.*\)>$/\1/p' | head -n 1)
  if [[ $got == "$expected" ]]; then
    echo "ok    $keys -> $got"
  else
    echo "FAIL  $keys: expected <$expected>, got <$got>"
    failed=1
  fi
done
exit $failed
