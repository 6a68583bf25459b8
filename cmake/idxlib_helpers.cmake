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
  set(lock_property "")
  if(T_LOCK)
    set(lock_property RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    # A test that forgets to name its own store still never touches the
    # user's: the default store and data folder point into the build tree.
    PROPERTIES ENVIRONMENT
      "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/data"
      ${lock_property})
endfunction()
