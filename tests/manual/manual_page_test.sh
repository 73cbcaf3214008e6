#!/usr/bin/env bash
# The manual page the build wrote: man renders it without a warning, and it
# holds every option that each command's --help lists and every example of
# render --help, so the page cannot fall behind the options.
#   manual_page_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
page=$build/man/prismdrifter.1
command=$build/bin/prismdrifter
[[ -f $page && -f $page.gz ]] || { echo "no manual page in $build/man"; exit 1; }
cmp -s "$page" <(gzip -dc "$page.gz") || { echo "$page.gz is not $page compressed"; exit 1; }
scratch=$(mktemp -d /tmp/prismdrifter-manual-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# Wide enough that no option name is broken across lines.
MANWIDTH=200 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" >"$scratch/page.txt" 2>"$scratch/warnings.txt"
if [[ -s $scratch/warnings.txt ]]; then
  echo "man warns about the page:"; cat "$scratch/warnings.txt"; exit 1
fi

failed=0
for name in describe params render preview; do
  grep -q "prismdrifter $name" "$scratch/page.txt" || { echo "no section for $name"; failed=1; }
  "$command" "$name" --help >"$scratch/help.txt"
  while IFS= read -r option; do
    grep -qF -- "$option" "$scratch/page.txt" || { echo "$name: $option is not in the page"; failed=1; }
  done < <(sed -n 's/^  \(-[A-Za-z],\)\{0,1\}\(--[A-Za-z0-9-]*\).*/\2/p' "$scratch/help.txt")
done
"$command" render --help | sed -n '/^Examples:/,/^$/s/^  \(prismdrifter .*\)/\1/p' >"$scratch/examples.txt"
[[ -s $scratch/examples.txt ]] || { echo "render --help shows no examples"; failed=1; }
while IFS= read -r example; do
  grep -qF -- "$example" "$scratch/page.txt" || { echo "example not in the page: $example"; failed=1; }
done <"$scratch/examples.txt"
exit $failed
