# 32-bit Windows with Debian's mingw-w64 compilers; programs run under
# 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(idxlib_mingw_triple i686-w64-mingw32)
set(idxlib_windows_deps windows-deps)
set(idxlib_wine_runner wine-run)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-windows.cmake)
