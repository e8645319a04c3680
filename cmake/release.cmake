# The release folder, made by `cmake --install build/windows --prefix DIR` after a build
# (scripts/release.sh does all of it):
#
#   game/        what ships in the game's folder beside Vandrels.exe
#   vorx_sdk/    for game developers: headers, import library, the sample, and our
#                kvgext64.dll in a folder of its own for trying the API without the
#                Korva driver (the driver installs the real one; the game never ships it)
#
# Nothing from stand_ins/ and no test variant is installed. tests/release checks the
# exact list of files.
#
# Each part carries THIRD_PARTY_NOTICES.txt for what its binaries contain. That is taken
# from the linker's own record, a map written at every link, and the notices are made from
# it at install time out of the licence files the build's sources come with
# (tools/notices/notices.py): nothing of it is kept by hand.

set(VANDRELS_GAME_DIR game)
set(VANDRELS_SDK_DIR vorx_sdk)

install(PROGRAMS $<TARGET_FILE:VandrelsLauncher> $<TARGET_FILE:libvorx_dx11> DESTINATION ${VANDRELS_GAME_DIR})

# One import library in the short-import format, which both MSVC's linker and MinGW's ld
# read; the .def beside it lets a developer make another with their own tools.
find_program(VANDRELS_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)
set(vorx_def ${PROJECT_SOURCE_DIR}/upscaler_runtime/libvorx_dx11.def)
set(vorx_import_library ${CMAKE_BINARY_DIR}/upscaler/libvorx_dx11.lib)
add_custom_command(OUTPUT ${vorx_import_library}
  COMMAND ${VANDRELS_LLVM_DLLTOOL} -m i386:x86-64 -D libvorx_dx11.dll -d ${vorx_def} -l ${vorx_import_library}
  DEPENDS ${vorx_def}
  COMMENT "Making libvorx_dx11.lib for MSVC and MinGW linkers")
add_custom_target(vorx_import_library ALL DEPENDS ${vorx_import_library})

set(sdk ${VANDRELS_SDK_DIR})
set(runtime ${PROJECT_SOURCE_DIR}/upscaler_runtime)
install(FILES ${runtime}/README.md DESTINATION ${sdk})
install(FILES ${runtime}/include/vorx.h ${runtime}/include/vorx_d3d11.h DESTINATION ${sdk}/include)
install(FILES ${vorx_import_library} ${vorx_def} DESTINATION ${sdk}/lib)
install(FILES
  ${runtime}/sample/vorx_upscale_image.cpp
  ${runtime}/sample/sample_device.hpp
  ${runtime}/sample/sample_device_win32.cpp
  DESTINATION ${sdk}/sample)
# The sample loads libvorx_dx11.dll by name, so it runs with a copy beside it.
install(PROGRAMS $<TARGET_FILE:vorx_upscale_image> $<TARGET_FILE:libvorx_dx11> DESTINATION ${sdk}/bin)
install(PROGRAMS $<TARGET_FILE:kvgext64> DESTINATION ${sdk}/driver_extension)
install(FILES ${PROJECT_SOURCE_DIR}/driver_extension/README.md DESTINATION ${sdk}/driver_extension)

find_program(SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(VANDRELS_LINK_MAPS ${CMAKE_BINARY_DIR}/linkmaps)
file(MAKE_DIRECTORY ${VANDRELS_LINK_MAPS})
foreach(target VandrelsLauncher libvorx_dx11 kvgext64 vorx_upscale_image)
  target_link_options(${target} PRIVATE -Wl,-Map=${VANDRELS_LINK_MAPS}/${target}.map)
endforeach()

# vandrels_install_notices(<part folder> <file in the part>=<target>...)
function(vandrels_install_notices part)
  set(binaries)
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 file)
    list(GET pair 1 target)
    list(APPEND binaries "${file}=${VANDRELS_LINK_MAPS}/${target}.map")
  endforeach()
  list(JOIN binaries " " binaries)
  install(CODE "execute_process(COMMAND ${SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/tools/notices/notices.py write
    --build ${CMAKE_BINARY_DIR} --source ${PROJECT_SOURCE_DIR}
    --out \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${part}/THIRD_PARTY_NOTICES.txt ${binaries}
    COMMAND_ERROR_IS_FATAL ANY)")
endfunction()
vandrels_install_notices(${VANDRELS_GAME_DIR} VandrelsLauncher.exe=VandrelsLauncher libvorx_dx11.dll=libvorx_dx11)
vandrels_install_notices(${VANDRELS_SDK_DIR} bin/vorx_upscale_image.exe=vorx_upscale_image
  bin/libvorx_dx11.dll=libvorx_dx11 driver_extension/kvgext64.dll=kvgext64)
