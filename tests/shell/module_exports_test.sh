#!/usr/bin/env bash
# The module leaves exactly its two entry points visible, and a Windows DLL
# needs no DLL but the system's (the compiler's runtime is linked in, so
# nothing has to be found beside it) and moves no AVX vector to or from the
# stack on an alignment Windows does not keep.
# Usage: module_exports_test.sh OBJDUMP MODULE
set -euo pipefail
objdump=$1
module=$2

fail() {
  echo "module_exports_test: $*" >&2
  exit 1
}

headers=$("$objdump" -p "$module") || fail "cannot read $module"
if grep -q '^The Export Tables' <<<"$headers"; then
  # A DLL: the names under the export table's name pointers.
  exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                 on && NF == 0 { on = 0 }
                 on { print $NF }' <<<"$headers" | sort)
  imports=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$headers" | sort -u)
  allowed=$'kernel32.dll\nmsvcrt.dll'
  extra=$(comm -23 <(printf '%s\n' "$imports") <(printf '%s\n' "$allowed" | sort))
  [ -z "$extra" ] || fail "$module imports $(echo $extra), which is no system DLL"
  # Windows keeps the stack 16-byte aligned and GCC cannot realign it there
  # for AVX locals, so a 32- or 64-byte aligned move against the stack would
  # fault at random: every such move must be an unaligned one.
  aligned=$("$objdump" -d --no-show-raw-insn "$module" |
    grep -E '[[:space:]]vmova[a-z0-9]*[[:space:]].*[yz]mm' | grep -E '\(%r[sb]p\)' || true)
  [ -z "$aligned" ] || fail "aligned vector moves against the stack in $module:"$'\n'"$aligned"
else
  # ELF: the global, weak and unique symbols the dynamic symbol table
  # defines.
  exports=$("$objdump" -T "$module" | awk '$2 ~ /^[gwu]$/ && $0 !~ /\*UND\*/ { print $NF }' | sort)
fi
expected=$'EffectMain\nPluginDataEntryFunction2'
[ "$exports" = "$expected" ] || fail "$module exports:"$'\n'"$exports"$'\n'"instead of:"$'\n'"$expected"
echo "module_exports_test: $module exports exactly EffectMain and PluginDataEntryFunction2"
