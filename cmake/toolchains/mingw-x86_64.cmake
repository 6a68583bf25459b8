# 64-bit Windows with Debian's mingw-w64 compilers; programs run under
# 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(idxlib_mingw_triple x86_64-w64-mingw32)
set(idxlib_windows_deps windows64-deps)
set(idxlib_wine_runner wine64-run)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-windows.cmake)
