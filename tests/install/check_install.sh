#!/bin/sh
# Installs the build into a fresh prefix and builds two consumers against
# that prefix alone: a plain C program through pkg-config and a small CMake
# project. Both run the README's Kernal example (compiled from README.md);
# the plug-ins beside the library are found through its run path, and
# LD_LIBRARY_PATH still comes first. Settings come from the environment (see
# tests/install/CMakeLists.txt); PX_EMULATOR runs cross-built programs.
set -eu

work=$PX_WORK
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
"$PX_CMAKE" --install "$PX_BUILD_DIR" --prefix "$prefix" > "$work/install.log"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
inc=$prefix/include/pelvarodinex
libdir=$prefix/$PX_LIBDIR
share=$prefix/share/pelvarodinex/kernel

# Exactly the library and the working stand-ins; never a test double.
found=$(cd "$prefix" && find . -name '*.so*' | sort | tr '\n' ' ')
want=$(printf '%s\n' "./$PX_LIBDIR/libPelvarodinex.so" "./$PX_LIBDIR/libvordeep.so" \
  "./$PX_LIBDIR/libvorrecog.so" ./share/pelvarodinex/kernel/libpdfium.so \
  ./share/pelvarodinex/kernel/libvorarabic.so | sort | tr '\n' ' ')
[ "$found" = "$want" ] || fail "installed libraries: $found; expected: $want"
headers=$(cd "$inc" && ls | LC_ALL=C sort)
[ "$headers" = "$(printf 'CardRecog.h\nIP.h\nImageConvert.h\nKernal.h')" ] || fail "headers: $headers"

dyn=$(readelf -d "$libdir/libPelvarodinex.so")
# shellcheck disable=SC2016
printf '%s\n' "$dyn" | grep -q 'RUNPATH.*\[\$ORIGIN\]' || fail "no \$ORIGIN run path: $dyn"
if printf '%s\n' "$dyn" | grep -q '(RPATH)'; then fail "DT_RPATH would come before LD_LIBRARY_PATH"; fi

# Each public header alone, as C99, with only the installed folder added.
for h in "$inc"/*.h; do
  printf '#include "%s"\nint main(void) { return 0; }\n' "$(basename "$h")" > "$work/alone.c"
  # shellcheck disable=SC2086
  $PX_CC -std=c99 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only -I "$inc" "$work/alone.c" ||
    fail "$(basename "$h") does not compile alone"
done

# The README's example, as the README shows it.
# shellcheck disable=SC2016
sed -n '/^```c$/,/^```$/p' "$PX_SOURCE_DIR/README.md" | sed '1d;$d' > "$work/readme_example.c"
[ -s "$work/readme_example.c" ] || fail "no C example in README.md"

# A kernel directory: the stand-ins opened from it, the OCR-B data file the
# README's command builds, a model file for the deep-learning stand-in.
kdir=$work/kernel/
mkdir -p "${kdir}DLKernel"
cp "$share"/*.so "$kdir"
echo "stand-in model" > "${kdir}DLKernel/eng.txt"
# shellcheck disable=SC2086
$PX_EMULATOR "$PX_GRAYLIB_BUILD" --font /usr/share/fonts/opentype/ocr-b/OCRB.otf --mrz \
  --out "${kdir}ZEMLO_ocrb.lib" > "$work/graylib.log" || fail "graylib_build: $(cat "$work/graylib.log")"
# shellcheck disable=SC2086
boxes=$($PX_EMULATOR "$PX_PAGE_MAKER" "$work/page.pgm" K "ERIKSSON 1974")

# run NAME PROGRAM ARGS...: runs without LD_LIBRARY_PATH (unless PX_RUN_LDPATH
# is set); its standard error must stay empty. AddressSanitizer intercepts
# dlopen, which then searches the run path of its own runtime instead of the
# library's: there the plug-ins beside the library are named on
# LD_LIBRARY_PATH (the normal and the cross build show the run path).
default_ldpath=""
[ -n "$PX_SANITIZE_FLAGS" ] && default_ldpath=$libdir
run() {
  name=$1
  shift
  ldpath=${PX_RUN_LDPATH:-$default_ldpath}
  if [ -n "$ldpath" ]; then
    # shellcheck disable=SC2086
    env LD_LIBRARY_PATH="$ldpath" $PX_EMULATOR "$@" > "$work/$name.out" 2> "$work/$name.err" ||
      fail "$name: exit $? $(cat "$work/$name.out" "$work/$name.err")"
  else
    # shellcheck disable=SC2086
    env -u LD_LIBRARY_PATH $PX_EMULATOR "$@" > "$work/$name.out" 2> "$work/$name.err" ||
      fail "$name: exit $? $(cat "$work/$name.out" "$work/$name.err")"
  fi
  [ ! -s "$work/$name.err" ] || fail "$name printed on standard error: $(cat "$work/$name.err")"
  cat "$work/$name.out"
}
expect() {
  grep -q "$2" "$work/$1.out" || fail "$1: no line matching '$2' in: $(cat "$work/$1.out")"
}

# 1. Plain C through pkg-config, seeing only this prefix.
pc="env PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_PATH= pkg-config"
cflags=$($pc --cflags pelvarodinex)
libs=$($pc --libs pelvarodinex)
pclibdir=$($pc --variable=libdir pelvarodinex)
# shellcheck disable=SC2086
$PX_CC -std=c99 -Wall -Wextra -Werror $PX_SANITIZE_FLAGS $cflags "$PX_SOURCE_DIR/tests/install/consumer/ConsumerMain.c" \
  "$work/readme_example.c" -o "$work/pc_consumer" $libs -Wl,-rpath,"$pclibdir" || fail "pkg-config consumer does not build"
# shellcheck disable=SC2086
run pc_consumer "$work/pc_consumer" "$kdir" "$work/page.pgm" $boxes --leave-started
expect pc_consumer '^char: K '
expect pc_consumer '^line: ERIKSSON 1974$'
expect pc_consumer '^left started$'

# The image-processing interface from C through the installed header.
# shellcheck disable=SC2086
$PX_CC -std=c99 -Wall -Wextra -Werror $PX_SANITIZE_FLAGS $cflags "$PX_SOURCE_DIR/tests/crop/IPLinkTest.c" \
  -o "$work/ip_consumer" $libs -Wl,-rpath,"$pclibdir" || fail "IP.h consumer does not build"
run ip_consumer "$work/ip_consumer"
expect ip_consumer '^passed$'

# LD_LIBRARY_PATH comes before the run path: the scripted double answers.
kdouble=$work/kernel-double/
mkdir -p "$kdouble"
cp "${kdir}ZEMLO_ocrb.lib" "$kdouble"
echo "char 88 0 0 4 4" > "${kdouble}vorrecog_double.txt"
# shellcheck disable=SC2086
PX_RUN_LDPATH=$PX_DOUBLE_DIR run pc_consumer_double "$work/pc_consumer" "$kdouble" "$work/page.pgm" $boxes
expect pc_consumer_double '^line: X$'
[ -s "${kdouble}vorrecog_log.txt" ] || fail "the double on LD_LIBRARY_PATH was not used"

# 2. A CMake project; the prefix path is searched before the system's, and
# the package must come from this prefix.
toolchain=""
[ -n "$PX_TOOLCHAIN" ] && toolchain="-DCMAKE_TOOLCHAIN_FILE=$PX_TOOLCHAIN"
# shellcheck disable=SC2086
"$PX_CMAKE" -S "$PX_SOURCE_DIR/tests/install/consumer" -B "$work/cmake_consumer" $toolchain \
  -DCMAKE_C_COMPILER="$PX_CC" -DCMAKE_PREFIX_PATH="$prefix" -DREADME_EXAMPLE="$work/readme_example.c" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "-DCMAKE_C_FLAGS=$PX_SANITIZE_FLAGS" \
  "-DCMAKE_EXE_LINKER_FLAGS=$PX_SANITIZE_FLAGS" > "$work/cmake_consumer.log" 2>&1 ||
  fail "CMake consumer does not configure: $(cat "$work/cmake_consumer.log")"
grep -q "^Pelvarodinex_DIR:PATH=$prefix/" "$work/cmake_consumer/CMakeCache.txt" ||
  fail "the package was not found in $prefix"
"$PX_CMAKE" --build "$work/cmake_consumer" > "$work/cmake_build.log" 2>&1 ||
  fail "CMake consumer does not build: $(cat "$work/cmake_build.log")"
# shellcheck disable=SC2086
run cmake_consumer "$work/cmake_consumer/kernal_consumer" "$kdir" "$work/page.pgm" $boxes
expect cmake_consumer '^char: K '
expect cmake_consumer '^line: ERIKSSON 1974$'
echo "installed tree: ok"
