#!/usr/bin/env bash
# Checks every C and C++ file git tracks against .clang-format (Debian 12's
# clang-format 14); with --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# Without the tool every file would look formatted: say so and fail instead.
command -v clang-format >/dev/null || {
  echo "check-format: clang-format is not installed (bash scripts/install-deps.sh installs it)"
  exit 1
}

files=()
while IFS= read -r -d '' file; do files+=("$file"); done \
  < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [[ ${1:-} == --fix ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One line per file that differs, then a non-zero exit.
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1 || true)
drifted=$(grep -E -o '^[^:]+:[0-9]+:[0-9]+: error: code should be clang-formatted' <<<"$report" | cut -d: -f1 |
  sort -u || true)
if [[ -n $drifted ]]; then
  echo "not formatted as .clang-format says (bash scripts/check-format.sh --fix):"
  echo "$drifted"
  exit 1
fi
echo "every C and C++ file formatted (${#files[@]} files)"
