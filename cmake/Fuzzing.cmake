# Fuzzing: libFuzzer targets built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer. With KELLENGLANZ_FUZZ on, everything the
# configuration compiles is instrumented (the libraries the targets link,
# and the emulator itself, which then runs under the sanitizers too).
# scripts/fuzz configures such a build in build-fuzz/ and runs the targets.
#
# Adding a target is one line in the component's CMakeLists.txt,
#   kellenglanz_fuzz_target(<name> <source.cpp> LINK <libraries...>)
# where the source defines LLVMFuzzerTestOneInput, plus a folder of seed
# inputs tests/fuzz/<name>/ (and optionally a libFuzzer dictionary
# tests/fuzz/<name>.dict). The target is built as <build>/fuzz/<name>.
option(KELLENGLANZ_FUZZ "Build the libFuzzer targets (clang, ASan, UBSan; instruments the whole build)" OFF)

if(KELLENGLANZ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KELLENGLANZ_FUZZ needs clang: configure with CC=clang CXX=clang++ (scripts/fuzz does)")
  endif()
  set(KELLENGLANZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${KELLENGLANZ_SANITIZERS} -fsanitize=fuzzer-no-link)
  add_link_options(${KELLENGLANZ_SANITIZERS})
  add_custom_target(kellenglanz-fuzz)
  set_property(GLOBAL PROPERTY KELLENGLANZ_FUZZ_TARGETS "")
endif()

function(kellenglanz_fuzz_target name source)
  if(NOT KELLENGLANZ_FUZZ)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 FUZZ "" "" "LINK")
  add_executable(fuzz-${name} ${source})
  target_link_libraries(fuzz-${name} PRIVATE ${FUZZ_LINK})
  target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz-${name} PROPERTIES
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  add_dependencies(kellenglanz-fuzz fuzz-${name})
  set_property(GLOBAL APPEND PROPERTY KELLENGLANZ_FUZZ_TARGETS ${name})
endfunction()

# Writes <build>/fuzz/targets.txt, one target name a line, for scripts/fuzz.
function(kellenglanz_write_fuzz_targets)
  if(NOT KELLENGLANZ_FUZZ)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY KELLENGLANZ_FUZZ_TARGETS)
  list(SORT targets)
  list(JOIN targets "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/fuzz/targets.txt "${text}\n")
endfunction()
