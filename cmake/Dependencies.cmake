# Libraries the core links (all from Debian packages installed by
# scripts/install-deps). Add a library to PX_DEP_LIBS when code first uses it.
pkg_check_modules(PX_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PX_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(PX_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(PX_WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(PX_OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
# OpenCV core and imgproc only (Debian's split -dev packages carry no
# pkg-config or CMake files).
find_path(PX_OPENCV_INCLUDE opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(PX_OPENCV_CORE opencv_core REQUIRED)
find_library(PX_OPENCV_IMGPROC opencv_imgproc REQUIRED)
add_library(px_opencv INTERFACE)
target_include_directories(px_opencv INTERFACE ${PX_OPENCV_INCLUDE})
target_link_libraries(px_opencv INTERFACE ${PX_OPENCV_IMGPROC} ${PX_OPENCV_CORE})
pkg_check_modules(PX_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_library(PX_SVM_LIB svm REQUIRED)
find_path(PX_SVM_INCLUDE libsvm/svm.h REQUIRED)

set(PX_DEP_LIBS "")

# FreeType renders glyphs for the gray-recogniser data-file builder
# (tools/graylib), which the tests and benchmarks compile in. Every consumer
# of the core gets it except the shared library, which never uses it.
list(APPEND PX_DEP_LIBS
  "$<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>>:PkgConfig::PX_FREETYPE>")
