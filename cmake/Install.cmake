# cmake --install: the shared library with the working plug-in stand-ins, the
# public C headers, pelvarodinex.pc and the CMake package Pelvarodinex.
#
#   lib/libPelvarodinex.so       run path $ORIGIN (DT_RUNPATH, so
#   lib/libvorrecog.so           LD_LIBRARY_PATH still comes first): the
#   lib/libvordeep.so            bare-name plug-ins are found beside it
#   share/pelvarodinex/kernel/   libvorarabic.so, libpdfium.so: opened from
#                                the kernel directory
#   include/pelvarodinex/        Kernal.h, ImageConvert.h, IP.h, CardRecog.h
#   lib/pkgconfig/pelvarodinex.pc, lib/cmake/Pelvarodinex/
# The scripted test doubles are never installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PX_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/pelvarodinex)
set(PX_INSTALL_KERNELDIR ${CMAKE_INSTALL_DATADIR}/pelvarodinex/kernel)
set(PX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Pelvarodinex)
set(PX_PUBLIC_HEADERS
  ${PROJECT_SOURCE_DIR}/src/kernel/Kernal.h
  ${PROJECT_SOURCE_DIR}/src/image/io/ImageConvert.h
  ${PROJECT_SOURCE_DIR}/src/crop/IP.h
  ${PROJECT_SOURCE_DIR}/src/engine/CardRecog.h)

# The build tree's library carries the same run path: nothing to rewrite at
# install (no padding), and build/ holds no plug-in to find by it.
set_target_properties(Pelvarodinex PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
target_link_options(Pelvarodinex PRIVATE -Wl,--enable-new-dtags)
target_include_directories(Pelvarodinex INTERFACE $<INSTALL_INTERFACE:${PX_INSTALL_INCLUDEDIR}>)

install(TARGETS Pelvarodinex EXPORT PelvarodinexTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PX_PUBLIC_HEADERS} DESTINATION ${PX_INSTALL_INCLUDEDIR})

if(TARGET vorrecog_tesseract)
  install(TARGETS vorrecog_tesseract vordeep_tesseract LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS vorarabic_tesseract LIBRARY DESTINATION ${PX_INSTALL_KERNELDIR})
endif()
install(TARGETS px_pdfium_standin LIBRARY DESTINATION ${PX_INSTALL_KERNELDIR})

# pkg-config: paths relative to the .pc file, so the tree may be installed
# under any prefix (cmake --install --prefix) and moved.
file(RELATIVE_PATH PX_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" PX_PC_TO_PREFIX "${PX_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/install/pelvarodinex.pc.in ${CMAKE_BINARY_DIR}/pelvarodinex.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/pelvarodinex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(EXPORT PelvarodinexTargets NAMESPACE Pelvarodinex:: DESTINATION ${PX_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/install/PelvarodinexConfig.cmake.in
  ${CMAKE_BINARY_DIR}/PelvarodinexConfig.cmake INSTALL_DESTINATION ${PX_INSTALL_CMAKEDIR}
  PATH_VARS PX_INSTALL_KERNELDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/PelvarodinexConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/PelvarodinexConfig.cmake ${CMAKE_BINARY_DIR}/PelvarodinexConfigVersion.cmake
  DESTINATION ${PX_INSTALL_CMAKEDIR})
