# Libraries the core links (all from Debian packages installed by
# scripts/install-deps). Add a library to PX_DEP_LIBS when code first uses it.
pkg_check_modules(PX_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PX_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(PX_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(PX_WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(PX_OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(PX_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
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
# Image files: JPEG, PNG (with zlib), WebP, JPEG-2000.
list(APPEND PX_DEP_LIBS PkgConfig::PX_JPEG PkgConfig::PX_PNG PkgConfig::PX_ZLIB PkgConfig::PX_WEBP
  PkgConfig::PX_OPENJP2)
# LIBSVM: the SVM character recogniser.
list(APPEND PX_DEP_LIBS ${PX_SVM_LIB})
# Tesseract: only the stand-ins of the text-line plug-ins (platform/plugins)
# and the kernel benchmark use it; the library itself never links it. Its
# runtime package only: the -dev packages of the native and the armhf
# architecture cannot be installed side by side, and the stand-ins declare
# the few C functions they call themselves.
find_library(PX_TESSERACT_LIB NAMES libtesseract.so.5 tesseract REQUIRED)
# Benchmarks compare the filters and measures with OpenCV's.
list(APPEND PX_BENCH_LIBS px_opencv)
# The kernel benchmark renders lines with FreeType and calls Tesseract
# directly through the stand-ins' wrapper.
list(APPEND PX_BENCH_LIBS PkgConfig::PX_FREETYPE px_tessline)
# pugixml: the XML cursor CMarkup (platform/markup) parses with it.
list(APPEND PX_DEP_LIBS PkgConfig::PX_PUGIXML)
# OpenCV: the shading correction's gray-scale erosion and dilation.
list(APPEND PX_DEP_LIBS px_opencv)

