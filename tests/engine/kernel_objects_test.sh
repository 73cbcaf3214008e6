#!/usr/bin/env bash
# Code compiled for an instruction set the processor may lack runs only where
# the road table chose it. So an object of an x86 kernel folder may define no
# function that another object of the module defines too (the linker keeps
# one copy of an inline function, and the kernel's would then serve code
# that runs on every processor), and runs nothing when the module loads (no
# static initialiser).
# Usage: kernel_objects_test.sh NM OBJECT...
set -euo pipefail
nm=$1
shift

fail() {
  echo "kernel_objects_test: $*" >&2
  exit 1
}

# The functions an object defines for others to call or share: text
# symbols, strong, weak or indirect.
functions() {
  "$nm" --defined-only -g "$1" | awk '$(NF-1) ~ /^[TWi]$/ { print $NF }' | sort -u
}

kernels=()
others=()
for object in "$@"; do
  case "$object" in
    */kernels/x86_*) kernels+=("$object") ;;
    *) others+=("$object") ;;
  esac
done
[ "${#kernels[@]}" -gt 0 ] || {
  echo "kernel_objects_test: no x86 kernel among the objects (not an x86-64 build)"
  exit 0
}
[ "${#others[@]}" -gt 0 ] || fail "no other object to compare with"

for kernel in "${kernels[@]}"; do
  "$nm" "$kernel" >/dev/null || fail "cannot read $kernel"
  if "$nm" "$kernel" | grep -E '_GLOBAL__sub_I|_GLOBAL__I_' >/dev/null; then
    fail "$kernel has a static initialiser, which would run on every processor"
  fi
  mine=$(functions "$kernel")
  theirs=$(for object in "$@"; do [ "$object" = "$kernel" ] || functions "$object"; done | sort -u)
  shared=$(comm -12 <(printf '%s\n' "$mine") <(printf '%s\n' "$theirs") | sed '/^$/d')
  [ -z "$shared" ] || fail "$kernel defines functions other objects define too:"$'\n'"$shared"
done
echo "kernel_objects_test: ${#kernels[@]} kernel objects share no function and run nothing at load"
