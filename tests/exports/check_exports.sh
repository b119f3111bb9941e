#!/bin/sh
# Fails when the shared library exports a symbol the version script does not
# list (a C++ symbol counts as listed only when its demangled name is one of
# the script's extern "C++" entries), when a listed name is not exported, or
# when the library cannot be read.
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
# The Itanium C++ mangling is the same on every target this builds for.
CXXFILT=${CXXFILT:-c++filt}
command -v "$CXXFILT" >/dev/null 2>&1 || { echo "no $CXXFILT"; exit 1; }
# nm runs on its own so that a library it cannot read fails the check.
table=$("$NM" -D --defined-only "$lib") || { echo "$NM cannot read $lib"; exit 1; }
syms=$(printf '%s\n' "$table" | awk '{print $3}' | grep -v '^$')
map="$(dirname "$0")/../../src/exports.map"
plain=$(sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\);.*/\1/p' "$map")
cxx=$(sed -n 's/^[[:space:]]*"\(.*\)";.*/\1/p' "$map")
status=0
seen_cxx=""
for s in $syms; do
  case "$s" in
    _Z*)
      d=$(printf '%s\n' "$s" | "$CXXFILT")
      if printf '%s\n' "$cxx" | grep -qxF "$d"; then
        seen_cxx="$seen_cxx
$d"
      else
        echo "exported C++ symbol not listed: $s ($d)"; status=1
      fi ;;
    *)
      printf '%s\n' "$plain" | grep -qx "$s" || { echo "exported but not listed: $s"; status=1; } ;;
  esac
done
for n in $plain; do
  printf '%s\n' "$syms" | grep -qx "$n" || { echo "listed but not exported: $n"; status=1; }
done
printf '%s\n' "$cxx" | while IFS= read -r n; do
  [ -z "$n" ] && continue
  printf '%s\n' "$seen_cxx" | grep -qxF "$n" || { echo "listed but not exported: $n"; exit 1; }
done || status=1
exit $status
