# Shared compile settings and helpers for every target of the kit.

# The project's warning set on its own code. Warnings stop the build only
# with -DYX_WERROR=ON (./test.sh turns it on): a user's build with another
# compiler or optimisation level must not fail on a new warning.
option(YX_WERROR "Treat warnings in the kit's own code as errors" OFF)
set(YX_WARNINGS -Wall -Wextra)
if(YX_WERROR)
  list(APPEND YX_WARNINGS -Werror)
  # At -O3 and -Os, GCC 12 reports overlapping or out-of-bounds copies inside
  # libstdc++'s inlined string code that no path reaches ("text" +
  # std::string); they stay warnings there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    foreach(w restrict array-bounds stringop-overflow)
      list(APPEND YX_WARNINGS $<$<CONFIG:Release,MinSizeRel>:-Wno-error=${w}>)
    endforeach()
  endif()
endif()

# __FILE__ (assert messages, lwIP's own) names a file relative to the source
# or build tree, never the folder the tree was built in: the libraries and
# programs a user installs carry no path of the machine that built them.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -fmacro-prefix-map=${PROJECT_BINARY_DIR}/=)

# Device code: no exceptions, no RTTI, as on the console.
set(YX_DEVICE_FLAGS -fno-exceptions -fno-rtti)

if(YX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # The instrumentation makes GCC's object-size warnings report bounds that
  # no code path reaches; the sanitizers check those accesses at run time.
  add_compile_options(-Wno-error=stringop-overflow -Wno-error=stringop-overread
                      -Wno-error=array-bounds -Wno-error=maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()
if(YX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Apply the project warning set to a target.
function(yx_warnings target)
  target_compile_options(${target} PRIVATE ${YX_WARNINGS})
endfunction()

# yx_add_test(NAME name SOURCES a.cpp ... LIBS lib ...)
# One GoogleTest executable per subsystem; every test case shows in CTest.
function(yx_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  # Without tests (a fuzzing build) the target still exists, so a test
  # folder's further settings apply, but it is neither built nor run.
  if(NOT YX_BUILD_TESTS)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  yx_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  include(GoogleTest)
  # Tests run in the build folder; YX_SOURCE_DIR names the source tree.
  # (A list of variables does not survive the discovery's property
  # passing, so the build folder is given as the working directory.)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "YX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# yx_add_fuzzer(NAME name SOURCES a.cpp ... LIBS lib ...)
# Built only in the fuzzing build (clang, -DYX_FUZZ=ON); test.sh runs each briefly.
function(yx_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT YX_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${F_NAME})
endfunction()

# yx_add_bench(NAME name SOURCES a.cpp ... LIBS lib ...)
function(yx_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  yx_warnings(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Add every sub-folder of DIR that has a CMakeLists.txt, so each subsystem
# owns its own build file; yx_add_subdirs(DIR EXCLUDE a b) leaves out a and b.
set(YX_SKIP_DIRS "" CACHE STRING "Developer knob: regex of sub-folders left out of this build")
function(yx_add_subdirs dir)
  cmake_parse_arguments(S "" "" "EXCLUDE" ${ARGN})
  file(GLOB children RELATIVE ${dir} ${dir}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(sub ${child} DIRECTORY)
    if(sub IN_LIST S_EXCLUDE)
      continue()
    endif()
    if(YX_SKIP_DIRS AND "${dir}/${sub}" MATCHES "${YX_SKIP_DIRS}")
      continue()
    endif()
    add_subdirectory(${dir}/${sub})
  endforeach()
endfunction()
