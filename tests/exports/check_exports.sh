#!/bin/sh
# Fails when the shared library exports any C++ (mangled) symbol, or any
# symbol not listed in the version script, or when it cannot be read.
lib="$1"
[ -f "$lib" ] || { echo "missing library: $lib"; exit 1; }
# A cross build's library is ARM ELF: read it with the ARM binutils when they
# are there (NM overrides the choice).
if [ -z "${NM:-}" ]; then
  NM=nm
  # e_machine, bytes 18-19 of the ELF header; 40 is ARM.
  machine=$(od -An -tu2 -j18 -N2 "$lib" 2>/dev/null | tr -d ' ')
  if [ "$machine" = 40 ] && command -v arm-linux-gnueabihf-nm >/dev/null 2>&1; then
    NM=arm-linux-gnueabihf-nm
  fi
fi
# nm runs on its own so that a library it cannot read fails the check.
table=$("$NM" -D --defined-only "$lib") || { echo "$NM cannot read $lib"; exit 1; }
syms=$(printf '%s\n' "$table" | awk '{print $3}' | grep -v '^$')
bad=$(printf '%s\n' "$syms" | grep '^_Z' || true)
if [ -n "$bad" ]; then
  echo "exported C++ symbols:"; printf '%s\n' "$bad" | head -50
  exit 1
fi
map="$(dirname "$0")/../../src/exports.map"
listed=$(sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\);.*/\1/p' "$map")
for s in $syms; do
  printf '%s\n' "$listed" | grep -qx "$s" || { echo "exported but not listed: $s"; exit 1; }
done
exit 0
