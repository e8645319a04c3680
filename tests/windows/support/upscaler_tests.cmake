# What the Windows tests of upscaler_runtime/ and driver_extension/ share, included by
# both folders: the helpers' library, one precompiled header for every test program,
# and the functions that make the programs and register their runs. Each program gets
# its own folder, because the folder beside the program is one of the places searched
# for kvgext64.dll.

if(NOT TARGET upscaler_test_support)
  add_library(upscaler_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/upscaler_test_support.cpp ${CMAKE_CURRENT_LIST_DIR}/korva_device_wrapper.cpp)
  target_include_directories(upscaler_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(upscaler_test_support PUBLIC d3d11 dxgi GTest::gtest)
  target_compile_options(upscaler_test_support PRIVATE -Wall -Wextra)
  # GoogleTest's and Windows' headers are most of each test file's compile time:
  # compiled once here, and reused by every program (same flags) through REUSE_FROM.
  target_precompile_headers(upscaler_test_support PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>
    $<$<COMPILE_LANGUAGE:CXX>:<windows.h$<ANGLE-R>>
    $<$<COMPILE_LANGUAGE:CXX>:<d3d11.h$<ANGLE-R>>
    $<$<COMPILE_LANGUAGE:CXX>:<dxgi.h$<ANGLE-R>>
    $<$<COMPILE_LANGUAGE:CXX>:<wrl/client.h$<ANGLE-R>>
    $<$<COMPILE_LANGUAGE:CXX>:<algorithm$<ANGLE-R>>
    $<$<COMPILE_LANGUAGE:CXX>:<functional$<ANGLE-R>>
    $<$<COMPILE_LANGUAGE:CXX>:<string$<ANGLE-R>>
    $<$<COMPILE_LANGUAGE:CXX>:<vector$<ANGLE-R>>)
endif()

# upscaler_program(<name> FOLDER <folder> SOURCES ... LIBS ... [KVGEXT] [VARIANTS] [STAND_INS] [RUNTIME])
# KVGEXT puts the default kvgext64.dll beside the program, VARIANTS copies every
# test build of it (tests/windows/driver_extension) to <folder>/variants/<variant>/
# (the default one to variants/default/), STAND_INS puts our cfgmgr32.dll and
# setupapi.dll beside it, RUNTIME libvorx_dx11.dll.
function(upscaler_program name)
  cmake_parse_arguments(P "KVGEXT;VARIANTS;STAND_INS;RUNTIME" "FOLDER" "SOURCES;LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${P_FOLDER})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS} upscaler_test_support GTest::gtest_main)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_include_directories(${name} PRIVATE ${VORX_INCLUDE_DIRS} ${PROJECT_SOURCE_DIR}/upscaler_runtime)
  target_precompile_headers(${name} REUSE_FROM upscaler_test_support)
  # The C files check C on its own: no C++ header is taken in ahead of them.
  foreach(source ${P_SOURCES})
    if(source MATCHES "\\.c$")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  # Pairs of (target, path relative to the folder) to keep copied beside the program.
  set(copies)
  if(P_KVGEXT)
    list(APPEND copies kvgext64 kvgext64.dll)
  endif()
  if(P_RUNTIME)
    list(APPEND copies libvorx_dx11 libvorx_dx11.dll)
  endif()
  if(P_STAND_INS)
    list(APPEND copies standin_cfgmgr32 cfgmgr32.dll standin_setupapi setupapi.dll)
  endif()
  if(P_VARIANTS)
    get_property(variants GLOBAL PROPERTY KVGEXT_VARIANTS)
    if(NOT variants)
      message(FATAL_ERROR "${name}: kvgext64's test builds are not defined yet")
    endif()
    list(APPEND copies kvgext64 variants/default/kvgext64.dll)
    foreach(variant ${variants})
      list(APPEND copies kvgext64_${variant} variants/${variant}/kvgext64.dll)
    endforeach()
  endif()
  set(outputs)
  while(copies)
    list(POP_FRONT copies target relative)
    add_custom_command(OUTPUT ${dir}/${relative}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${dir}/${relative}
      DEPENDS ${target} $<TARGET_FILE:${target}>)
    list(APPEND outputs ${dir}/${relative})
  endwhile()
  if(outputs)
    add_custom_target(${name}_files ALL DEPENDS ${outputs})
    add_dependencies(${name} ${name}_files)
  endif()
endfunction()

# Registers one run of a program (a fresh process), optionally limited to some tests.
function(upscaler_test test program)
  cmake_parse_arguments(T "" "FILTER" "ENVIRONMENT;LOCKS" ${ARGN})
  set(args)
  if(T_FILTER)
    set(args --gtest_filter=${T_FILTER})
  endif()
  add_test(NAME ${test} COMMAND ${program} ${args})
  vandrels_test_environment(${test} ${T_ENVIRONMENT})
  if(T_LOCKS)
    set_property(TEST ${test} PROPERTY RESOURCE_LOCK ${T_LOCKS})
  endif()
endfunction()
