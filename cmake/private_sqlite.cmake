# idxlib_sqlite: the SQLite that the engine and the registry store link.
#
# Where the system's static archive of SQLite is there (Debian's
# libsqlite3-dev ships it for each architecture, PIC), each of the two
# libraries carries the parts of it that it uses, with every SQLite name
# hidden: SQLite's calls into itself are then direct calls, and a process no
# longer loads libsqlite3.so and binds its names at start (about 1,500 of
# them: a third of a search process's symbol look-ups). The two copies never
# open the same file: the registry store is one database, the engine's
# indexes are others. A host that uses SQLite itself keeps its own, which
# neither library's copy sees or changes.
#
# Without the archive, with IDXLIB_PRIVATE_SQLITE off, and on Windows (whose
# build makes its own SQLite and links it into each module), the libraries
# link the shared SQLite as before.
option(IDXLIB_PRIVATE_SQLITE "link SQLite into the engine and the registry store, names hidden" ON)

add_library(idxlib_sqlite INTERFACE)
if(IDXLIB_PRIVATE_SQLITE AND NOT WIN32)
  find_library(IDXLIB_SQLITE_ARCHIVE NAMES libsqlite3.a)
endif()
if(IDXLIB_SQLITE_ARCHIVE)
  message(STATUS "SQLite linked in, names hidden: ${IDXLIB_SQLITE_ARCHIVE}")
  get_filename_component(idxlib_sqlite_archive_name ${IDXLIB_SQLITE_ARCHIVE} NAME)
  target_include_directories(idxlib_sqlite INTERFACE ${SQLite3_INCLUDE_DIRS})
  target_link_libraries(idxlib_sqlite INTERFACE ${IDXLIB_SQLITE_ARCHIVE} Threads::Threads
                        ${CMAKE_DL_LIBS} m)
  target_link_options(idxlib_sqlite INTERFACE
                      "LINKER:--exclude-libs,${idxlib_sqlite_archive_name}")
  set(IDXLIB_SQLITE_LINKED_IN 1)
else()
  target_link_libraries(idxlib_sqlite INTERFACE SQLite::SQLite3)
  set(IDXLIB_SQLITE_LINKED_IN 0)
endif()
