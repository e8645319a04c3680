# Test registration shared by every folder.
#
# vandrels_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [ENVIRONMENT "K=V"...])
# In the windows tree the program runs under Wine (see scripts/wine-run.sh) and needs
# the wine_session fixture, which prepares the prefix and a display once per ctest run.

set(VANDRELS_HARNESS_DIR ${CMAKE_BINARY_DIR}/harness)
set(VANDRELS_SCRIPTS_DIR ${PROJECT_SOURCE_DIR}/scripts)

# GoogleTest's headers, and <windows.h> in tests/windows, take most of a test file's compile
# time. Each tree compiles them once into a precompiled header that every test program
# reuses; the programs share the anchors' compile flags, which reuse needs.
if(NOT VANDRELS_FUZZ)
  # The anchors hold no code of their own: an empty file makes each a target to compile.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test_pch/test_pch.cpp CONTENT "")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test_pch/test_pch_win32.cpp CONTENT "")
  add_library(test_pch OBJECT ${CMAKE_BINARY_DIR}/test_pch/test_pch.cpp)
  target_link_libraries(test_pch PRIVATE GTest::gmock)
  target_precompile_headers(test_pch PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
  if(VANDRELS_WINDOWS)
    add_library(test_pch_win32 OBJECT ${CMAKE_BINARY_DIR}/test_pch/test_pch_win32.cpp)
    target_link_libraries(test_pch_win32 PRIVATE GTest::gmock)
    target_precompile_headers(test_pch_win32 PRIVATE <windows.h> <gmock/gmock.h> <gtest/gtest.h>)
  endif()
endif()

function(vandrels_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(VANDRELS_WINDOWS AND CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/windows/")
    target_precompile_headers(${name} REUSE_FROM test_pch_win32)
  else()
    target_precompile_headers(${name} REUSE_FROM test_pch)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  vandrels_test_environment(${name} ${T_ENVIRONMENT})
endfunction()

# Gives a registered test the harness's environment (and, under Wine, its fixture).
function(vandrels_test_environment name)
  set(env VANDRELS_HARNESS_DIR=${VANDRELS_HARNESS_DIR} ${ARGN})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${env})
  if(VANDRELS_WINDOWS)
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine_session)
    get_property(timeout TEST ${name} PROPERTY TIMEOUT)
    if(NOT timeout)
      set_property(TEST ${name} PROPERTY TIMEOUT 300)
    endif()
  endif()
endfunction()

if(VANDRELS_WINDOWS)
  add_test(NAME wine_session_up COMMAND ${VANDRELS_SCRIPTS_DIR}/harness.sh up ${VANDRELS_HARNESS_DIR})
  set_tests_properties(wine_session_up PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 180)
  add_test(NAME wine_session_down COMMAND ${VANDRELS_SCRIPTS_DIR}/harness.sh down ${VANDRELS_HARNESS_DIR})
  set_tests_properties(wine_session_down PROPERTIES FIXTURES_CLEANUP wine_session TIMEOUT 60)
endif()
