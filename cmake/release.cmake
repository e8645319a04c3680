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
