# libFuzzer targets for every reader of outside data. Off unless -DKORVANE_FUZZ=ON; needs clang.
# scripts/fuzz.sh configures build/fuzz with this option and runs the targets.
option(KORVANE_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(KORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVANE_FUZZ=ON needs clang++ (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(KORVANE_FUZZ_FLAGS -g -O1 -fno-omit-frame-pointer -fno-sanitize-recover=all)

  # The engine, the command line's rooms and the window model once more, instrumented for coverage
  # and the sanitizers but without libFuzzer's main.
  add_library(korvane_fuzz_libs STATIC ${KORVANE_engine_SOURCES} ${KORVANE_json_SOURCES} ${KORVANE_report_SOURCES}
              ${KORVANE_cli_SOURCES} ${KORVANE_dsc_SOURCES} ${KORVANE_ui_SOURCES})
  target_include_directories(korvane_fuzz_libs PUBLIC ${CMAKE_BINARY_DIR}/include/ui ${CMAKE_BINARY_DIR}/include/dsc
                             ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(korvane_fuzz_libs PRIVATE ${KORVANE_FUZZ_FLAGS} -fsanitize=fuzzer-no-link,address,undefined)

  # One target per reader of outside data: the TRIM answer, multi-strings, "Color", "Save", the
  # storage queries' answers, the configuration engine's JSON.
  set(KORVANE_FUZZ_BUILT fuzz_trim_judge fuzz_multi_string fuzz_colour_number fuzz_snapshot fuzz_drive_facts
                         fuzz_dsc_input)
  foreach(name ${KORVANE_FUZZ_BUILT})
    add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}.cpp)
    target_compile_options(${name} PRIVATE ${KORVANE_FUZZ_FLAGS} -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE korvane_fuzz_libs)
  endforeach()
  add_custom_target(korvane_fuzz_targets DEPENDS ${KORVANE_FUZZ_BUILT})
  # fuzz.sh reads this list to know which targets to run.
  string(REPLACE ";" "\n" fuzz_list "${KORVANE_FUZZ_BUILT}")
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${fuzz_list}\n")
endif()
