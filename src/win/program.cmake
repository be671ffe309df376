# The Windows program: "Korvane x64.exe" or "Korvane x32.exe" in the build directory.
enable_language(RC)

if(NOT KORVANE_ARCH)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(KORVANE_ARCH x32)
  else()
    set(KORVANE_ARCH x64)
  endif()
endif()

file(GLOB KORVANE_WIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/win/*.cpp)
set(KORVANE_RC ${CMAKE_SOURCE_DIR}/src/win/res/korvane.rc)
if(KORVANE_ARCH STREQUAL "x32")
  set_source_files_properties(${KORVANE_RC} PROPERTIES COMPILE_DEFINITIONS KORVANE_X32)
endif()
set_source_files_properties(${KORVANE_RC} PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/win/res/korvane.ico;${CMAKE_SOURCE_DIR}/src/win/res/korvane.manifest")

add_executable(korvane WIN32 ${KORVANE_WIN_SOURCES} ${KORVANE_RC})
set_target_properties(korvane PROPERTIES
  OUTPUT_NAME "Korvane ${KORVANE_ARCH}"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_definitions(korvane PRIVATE UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601)

# Small and self-contained: no runtime DLLs beside the system's, no time stamp in the file.
set(KORVANE_SIZE_FLAGS -Os -ffunction-sections -fdata-sections)
foreach(lib ${KORVANE_LAYERS})
  target_compile_options(${lib} PRIVATE ${KORVANE_SIZE_FLAGS})
endforeach()
target_include_directories(korvane PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_compile_options(korvane PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${KORVANE_SIZE_FLAGS} -Wall -Wextra -municode>)
target_link_options(korvane PRIVATE
  -static -static-libgcc -static-libstdc++ -mwindows -municode -s
  -Wl,--gc-sections -Wl,--tsaware -Wl,--no-insert-timestamp)
# The load configuration (load_config.cpp): kept through --gc-sections, then entered in the
# data directory from the link map, which GNU ld leaves empty.
if(KORVANE_ARCH STREQUAL "x32")
  set(KORVANE_LOAD_CONFIG __load_config_used)
else()
  set(KORVANE_LOAD_CONFIG _load_config_used)
endif()
set(KORVANE_MAP ${CMAKE_BINARY_DIR}/korvane.map)
target_link_options(korvane PRIVATE -Wl,--require-defined=${KORVANE_LOAD_CONFIG} -Wl,-Map=${KORVANE_MAP})
add_custom_command(TARGET korvane POST_BUILD
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/set-load-config.py $<TARGET_FILE:korvane> ${KORVANE_MAP}
  VERBATIM)
target_link_libraries(korvane PRIVATE korvane_ui korvane_cli korvane_safety korvane_engine comctl32 advapi32 gdi32 user32 kernel32)

# The configuration engine's manifest beside the 64-bit program (the 32-bit one refuses 64-bit
# Windows): written by a small tool built for this machine from the command line's own sources.
if(KORVANE_ARCH STREQUAL "x64")
  find_program(KORVANE_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
  set(KORVANE_MANIFEST_SOURCES
    ${CMAKE_SOURCE_DIR}/tools/dsc_manifest/main.cpp
    ${CMAKE_SOURCE_DIR}/src/cli/dsc_manifest.cpp ${CMAKE_SOURCE_DIR}/src/cli/json_writer.cpp
    ${CMAKE_SOURCE_DIR}/src/cli/json_input.cpp
    ${CMAKE_SOURCE_DIR}/src/engine/catalogue.cpp ${CMAKE_SOURCE_DIR}/src/engine/text.cpp)
  file(GLOB KORVANE_MANIFEST_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/cli/*.h ${CMAKE_SOURCE_DIR}/src/engine/*.h)
  set(KORVANE_MANIFEST_TOOL ${CMAKE_BINARY_DIR}/host/korvane-dsc-manifest)
  set(KORVANE_MANIFEST ${CMAKE_BINARY_DIR}/korvane.dsc.resource.json)
  add_custom_command(OUTPUT ${KORVANE_MANIFEST}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${KORVANE_HOST_CXX} -std=c++17 -O1 -I${CMAKE_BINARY_DIR}/include/cli ${KORVANE_MANIFEST_SOURCES}
            -o ${KORVANE_MANIFEST_TOOL}
    COMMAND ${KORVANE_MANIFEST_TOOL} ${PROJECT_VERSION} "Korvane x64.exe" ${KORVANE_MANIFEST}
    DEPENDS ${KORVANE_MANIFEST_SOURCES} ${KORVANE_MANIFEST_HEADERS}
    VERBATIM)
  add_custom_target(korvane_dsc_manifest ALL DEPENDS ${KORVANE_MANIFEST})
endif()
