# idxlib_add_test(NAME name SOURCES a.cc b.cc LIBS x y [LOCK resource])
# One GoogleTest program per call, registered with ctest test by test; the
# tests of programs that name the same LOCK run one at a time.
function(idxlib_add_test)
  cmake_parse_arguments(T "" "NAME;LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT IDXLIB_BUILD_TESTS)
    return()
  endif()
  # IDXLIB_PROGRAM_RESOURCES: on Windows the UTF-8 code page manifest.
  add_executable(${T_NAME} ${T_SOURCES} ${IDXLIB_PROGRAM_RESOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # The helpers shared by the tests (test_support.h) and the system's side
  # of them (test_platform.h).
  if(WIN32)
    set(test_platform_folder windows)
    # The process runner quotes each word for the child's command line.
    target_link_libraries(${T_NAME} PRIVATE idxcommandline)
  else()
    set(test_platform_folder posix)
  endif()
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testing
                             ${PROJECT_SOURCE_DIR}/platform/testing/${test_platform_folder})
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
  # A test that forgets to name its own store still never touches the
  # user's: the default store and data folder point into the build tree.
  # These are set on the discovered tests by a file read after theirs: the
  # discovery writes the properties it is given as one flat list, where
  # ENVIRONMENT would keep only its first entry and the rest, the lock too,
  # would be lost.
  set(environment
      "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/data")
  set(lock_property "")
  if(T_LOCK)
    set(lock_property " RESOURCE_LOCK [==[${T_LOCK}]==]")
  endif()
  set(properties_file "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake")
  file(WRITE "${properties_file}"
       "if(${T_NAME}_TESTS)\n"
       "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES\n"
       "    ENVIRONMENT [==[${environment}]==]${lock_property})\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties_file}")
endfunction()
