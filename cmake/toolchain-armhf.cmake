# Cross build for 32-bit ARM (ARMv7-A, NEON, hard float) with Debian's
# arm-linux-gnueabihf toolchain and the :armhf library packages; programs
# built here run under qemu user emulation (tests and test discovery alike).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(PX_CROSS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${PX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${PX_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PX_CROSS_TRIPLE})

set(PX_ARMHF_FLAGS "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
set(CMAKE_C_FLAGS_INIT "${PX_ARMHF_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${PX_ARMHF_FLAGS}")

# The programs run against the :armhf multiarch C library in /lib, the one
# the :armhf dependencies were built with. The cross toolchain's own copy
# under /usr/${PX_CROSS_TRIPLE} is an older build of the same release, and
# mixing its loader and libc with the multiarch libraries crashes (OpenCV).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /)

# Libraries and headers come from the multiarch folders of the :armhf
# packages; never let a search fall back to the host's x86-64 copies.
list(APPEND CMAKE_IGNORE_PATH
  /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu
  /usr/lib/x86_64-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR}
  "/usr/lib/${PX_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
