# The fuzz build (BRINDLE_FUZZ): the libFuzzer targets of fuzz/ over code
# instrumented for the fuzzer's coverage and built with the sanitizers, so a
# memory fault or undefined behaviour stops the fuzzer at the input that caused it.
# libFuzzer comes with clang; configure a folder of its own with CC=clang
# CXX=clang++ (fuzz/run does).
if(NOT BRINDLE_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "BRINDLE_FUZZ needs clang and its libFuzzer, not ${CMAKE_CXX_COMPILER_ID}: "
                      "configure a separate build folder with CC=clang CXX=clang++, or run fuzz/run")
endif()

# Every fuzzed library gets the fuzzer's coverage; only the targets link its main.
add_compile_options(-fsanitize=fuzzer-no-link)
set(BRINDLE_SANITIZE ON)
message(STATUS "Fuzz targets: libFuzzer")
