# Installation: the shared libraries, the public headers (idxlib's and the
# platform headers they include), a CMake package (find_package(idxlib)
# gives idxlib::idxlib) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(idxlib_install_targets idxwin32 idxbaseutil idxfsutil idxlib)
install(TARGETS ${idxlib_install_targets}
  EXPORT idxlibTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dtsdll)
  # The engine is loaded at run time, found beside libidxlib.so.
  install(TARGETS dtsdll LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET dtss-extract)
  # The engine starts its extractor worker from beside itself.
  install(TARGETS dtss-extract RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

install(DIRECTORY
  ${CMAKE_SOURCE_DIR}/idxlib/include/idxlib
  ${CMAKE_SOURCE_DIR}/platform/win32/include/win32
  ${CMAKE_SOURCE_DIR}/platform/win32/shared/include/win32
  ${CMAKE_SOURCE_DIR}/platform/baseutil/include/baseutil
  ${CMAKE_SOURCE_DIR}/platform/fsutil/include/fsutil
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

set(idxlib_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/idxlib)
install(EXPORT idxlibTargets NAMESPACE idxlib:: DESTINATION ${idxlib_cmake_dir})
file(WRITE ${CMAKE_BINARY_DIR}/idxlibConfig.cmake.in [=[
@PACKAGE_INIT@
include("${CMAKE_CURRENT_LIST_DIR}/idxlibTargets.cmake")
check_required_components(idxlib)
]=])
configure_package_config_file(${CMAKE_BINARY_DIR}/idxlibConfig.cmake.in
  ${CMAKE_BINARY_DIR}/idxlibConfig.cmake INSTALL_DESTINATION ${idxlib_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/idxlibConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/idxlibConfig.cmake ${CMAKE_BINARY_DIR}/idxlibConfigVersion.cmake
  DESTINATION ${idxlib_cmake_dir})

file(WRITE ${CMAKE_BINARY_DIR}/idxlib.pc.in [=[
prefix=${pcfiledir}/@idxlib_pc_up@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: idxlib
Description: Named full-text indexes over folders: definitions, indexing, search
Version: @PROJECT_VERSION@
Libs: -L${libdir} -lidxlib -lidxbaseutil -lidxwin32
Cflags: -I${includedir}
]=])
# The prefix is found from the file's own place, so the tree can be moved.
file(RELATIVE_PATH idxlib_pc_up /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
configure_file(${CMAKE_BINARY_DIR}/idxlib.pc.in ${CMAKE_BINARY_DIR}/idxlib.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/idxlib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
