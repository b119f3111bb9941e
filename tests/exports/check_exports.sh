#!/bin/sh
# Fails when the shared library exports any C++ (mangled) symbol, or any
# symbol not listed in the version script.
lib="$1"
[ -f "$lib" ] || { echo "missing library: $lib"; exit 1; }
syms=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v '^$')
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
