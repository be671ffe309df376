# The two Windows programs from the same sources, in the build directory: "Korvane x64.exe" (the
# window, and the silent switches for existing deployments) and "Korvane x64.com" (the console
# program: every switch and /dsc, no window), or the x32 pair.
enable_language(RC)

if(NOT KORVANE_ARCH)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(KORVANE_ARCH x32)
  else()
    set(KORVANE_ARCH x64)
  endif()
endif()

# Each program's own entry (window_main.cpp, console_main.cpp), which answers the start as
# start_mode.h decides it; the rest of the Win32 layer is shared. The window program's own files
# are those named window_* (its entry and the window layer). The shared part and the console entry
# compile against an include root without the window model (ui/) and without those files, and the
# console program links neither: it cannot contain window code. The window program's root holds
# the window model and all of win/, and neither the JSON library nor the resource.
file(GLOB KORVANE_WINDOW_FACE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/win/window_*.cpp)
set(KORVANE_CONSOLE_FACE ${CMAKE_SOURCE_DIR}/src/win/console_main.cpp)
file(GLOB KORVANE_WIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/win/*.cpp)
list(REMOVE_ITEM KORVANE_WIN_SOURCES ${KORVANE_WINDOW_FACE} ${KORVANE_CONSOLE_FACE})
korvane_include_root(console engine cli dsc safety)
set(KORVANE_CONSOLE_ROOT ${CMAKE_BINARY_DIR}/include/console)
file(MAKE_DIRECTORY ${KORVANE_CONSOLE_ROOT}/win)
file(GLOB KORVANE_WIN_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/win/*.h)
foreach(header ${KORVANE_WIN_HEADERS})
  get_filename_component(name ${header} NAME)
  if(NOT name MATCHES "^window_" AND NOT EXISTS ${KORVANE_CONSOLE_ROOT}/win/${name})
    file(CREATE_LINK ${header} ${KORVANE_CONSOLE_ROOT}/win/${name} SYMBOLIC)
  endif()
endforeach()

set(KORVANE_RC ${CMAKE_SOURCE_DIR}/src/win/res/korvane.rc)
set_source_files_properties(${KORVANE_RC} PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/win/res/korvane.ico;${CMAKE_SOURCE_DIR}/src/win/res/korvane.manifest;${CMAKE_SOURCE_DIR}/src/win/res/korvane-console.manifest")

# Small and self-contained: no runtime DLLs beside the system's, no time stamp in the file.
set(KORVANE_SIZE_FLAGS -Os -ffunction-sections -fdata-sections)
foreach(lib ${KORVANE_LAYERS})
  target_compile_options(${lib} PRIVATE ${KORVANE_SIZE_FLAGS})
endforeach()
set(KORVANE_WIN_DEFINITIONS UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601)
if(KORVANE_ARCH STREQUAL "x32")
  list(APPEND KORVANE_WIN_DEFINITIONS KORVANE_X32)
endif()

add_library(korvane_win STATIC ${KORVANE_WIN_SOURCES})
target_include_directories(korvane_win PRIVATE ${KORVANE_CONSOLE_ROOT} ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(korvane_win PRIVATE ${KORVANE_WIN_DEFINITIONS})
target_compile_options(korvane_win PRIVATE ${KORVANE_SIZE_FLAGS} -Wall -Wextra)
target_link_libraries(korvane_win PUBLIC korvane_dsc korvane_cli korvane_safety korvane_engine)

# The load configuration (load_config.cpp): kept through --gc-sections, then entered in the
# data directory from the link map, which GNU ld leaves empty.
if(KORVANE_ARCH STREQUAL "x32")
  set(KORVANE_LOAD_CONFIG __load_config_used)
else()
  set(KORVANE_LOAD_CONFIG _load_config_used)
endif()

# korvane_program(TARGET SUBSYSTEM_FLAG SUFFIX SOURCES...): one of the two programs.
function(korvane_program target subsystem suffix)
  add_executable(${target} ${ARGN} ${KORVANE_RC})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "Korvane ${KORVANE_ARCH}" SUFFIX ${suffix}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_compile_definitions(${target} PRIVATE ${KORVANE_WIN_DEFINITIONS})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${KORVANE_SIZE_FLAGS} -Wall -Wextra -municode>)
  set(map ${CMAKE_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE
    -static -static-libgcc -static-libstdc++ ${subsystem} -municode -s
    -Wl,--gc-sections -Wl,--tsaware -Wl,--no-insert-timestamp
    -Wl,--require-defined=${KORVANE_LOAD_CONFIG} -Wl,-Map=${map})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/set-load-config.py $<TARGET_FILE:${target}> ${map}
    VERBATIM)
endfunction()

korvane_program(korvane -mwindows .exe ${KORVANE_WINDOW_FACE})
korvane_include_root(window engine cli ui win)
target_include_directories(korvane PRIVATE ${CMAKE_BINARY_DIR}/include/window)
target_link_libraries(korvane PRIVATE korvane_win korvane_ui korvane_dsc korvane_cli korvane_safety korvane_engine
                      comctl32 advapi32 gdi32 user32 kernel32)

korvane_program(korvane_console -mconsole .com ${KORVANE_CONSOLE_FACE})
target_compile_definitions(korvane_console PRIVATE KORVANE_CONSOLE)
target_include_directories(korvane_console PRIVATE ${KORVANE_CONSOLE_ROOT})
target_link_libraries(korvane_console PRIVATE korvane_win korvane_dsc korvane_cli korvane_safety korvane_engine
                      advapi32 user32 kernel32)

# The configuration engine's manifest beside the 64-bit programs (the 32-bit ones refuse 64-bit
# Windows), naming the console program: written by a small tool built for this machine from the
# command line's own sources.
if(KORVANE_ARCH STREQUAL "x64")
  find_program(KORVANE_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
  set(KORVANE_MANIFEST_SOURCES
    ${CMAKE_SOURCE_DIR}/tools/dsc_manifest/main.cpp
    ${CMAKE_SOURCE_DIR}/src/dsc/dsc_manifest.cpp ${CMAKE_SOURCE_DIR}/src/json/json_writer.cpp
    ${CMAKE_SOURCE_DIR}/src/json/json_input.cpp
    ${CMAKE_SOURCE_DIR}/src/engine/catalogue.cpp ${CMAKE_SOURCE_DIR}/src/engine/text.cpp)
  file(GLOB KORVANE_MANIFEST_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/dsc/*.h ${CMAKE_SOURCE_DIR}/src/json/*.h
       ${CMAKE_SOURCE_DIR}/src/engine/*.h)
  set(KORVANE_MANIFEST_TOOL ${CMAKE_BINARY_DIR}/host/korvane-dsc-manifest)
  set(KORVANE_MANIFEST ${CMAKE_BINARY_DIR}/korvane.dsc.resource.json)
  add_custom_command(OUTPUT ${KORVANE_MANIFEST}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${KORVANE_HOST_CXX} -std=c++17 -O1 -I${CMAKE_BINARY_DIR}/include/dsc ${KORVANE_MANIFEST_SOURCES}
            -o ${KORVANE_MANIFEST_TOOL}
    COMMAND ${KORVANE_MANIFEST_TOOL} ${PROJECT_VERSION} "Korvane x64.com" ${KORVANE_MANIFEST}
    DEPENDS ${KORVANE_MANIFEST_SOURCES} ${KORVANE_MANIFEST_HEADERS}
    VERBATIM)
  add_custom_target(korvane_dsc_manifest ALL DEPENDS ${KORVANE_MANIFEST})
endif()
