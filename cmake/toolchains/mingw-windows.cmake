# The part of the Windows toolchain files shared by both architectures:
# Debian's mingw-w64 compilers for idxlib_mingw_triple (posix thread model,
# for std::thread). Libraries come from the mingw sysroot and from the
# prefix that scripts/windows-deps fills for that architecture
# (idxlib_windows_deps: SQLite, zstd, GoogleTest); programs run under Wine
# through idxlib_wine_runner.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${idxlib_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${idxlib_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${idxlib_mingw_triple}-windres)
get_filename_component(idxlib_windows_deps_prefix
  "${CMAKE_CURRENT_LIST_DIR}/../../build/${idxlib_windows_deps}/prefix" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${idxlib_mingw_triple} "${idxlib_windows_deps_prefix}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../../scripts/${idxlib_wine_runner}")
# pkg-config finds only the libraries built for Windows (zstd).
set(ENV{PKG_CONFIG_LIBDIR} "${idxlib_windows_deps_prefix}/lib/pkgconfig")
