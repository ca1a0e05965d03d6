# Build helpers shared by every folder: one static library per source folder, one test binary per test file.

# Aggregates name only the fields they set; the rest take their defaults.
set(OSTREL_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -Werror=delete-incomplete)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The class hierarchy overrides one overload of a name by design, as the GNU compiler's -Wall accepts.
  list(APPEND OSTREL_WARNINGS -Wno-overloaded-virtual)
endif()

if(OSTREL_SANITIZE)
  # Line tables only: the sanitizers' reports keep their files and lines, and the two builds of `make test` take a
  # fifth less time than with full debug information.
  add_compile_options(-fsanitize=${OSTREL_SANITIZE} -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=${OSTREL_SANITIZE})
  # Hundreds of test programs: lld links them in two thirds of the time of the default linker.
  add_link_options(-fuse-ld=lld)
  if(OSTREL_SANITIZE MATCHES "undefined")
    # Division by a floating zero and floating-to-integer overflow are not part of "undefined": asked for by name.
    set(float_checks float-divide-by-zero,float-cast-overflow)
    add_compile_options(-fsanitize=${float_checks} -fno-sanitize-recover=undefined,${float_checks})
    add_link_options(-fsanitize=${float_checks})
  endif()
endif()

# The sanitizer builds link some six hundred programs (tests, fuzz targets, benchmarks, the demo programs): there the
# libraries of the system's folders are shared objects, each linked once, instead of archives copied into every
# program, which took a fifth of those builds. The release build of `make run` keeps static libraries.
if(OSTREL_SANITIZE)
  set(OSTREL_LIBRARY_TYPE SHARED)
  # Every program lists the whole chain of libraries it uses (ostrel_library), each needed at run time.
  add_link_options(LINKER:--no-as-needed)
else()
  set(OSTREL_LIBRARY_TYPE STATIC)
endif()

# ostrel_library(NAME [DEPS targets...] [PROGRAM_SOURCES files...])
# A library of every .cpp below the calling folder (static, or shared in the sanitizer builds); includes are rooted
# at src/ and include/. The PROGRAM_SOURCES (relative to the folder) replace what only a program may, such as the
# global new and delete: in the shared builds they go into each program that uses the library, whose own definitions
# are the ones the sanitizer runtime leaves in place.
function(ostrel_library name)
  cmake_parse_arguments(L "" "" "DEPS;PROGRAM_SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(L_PROGRAM_SOURCES AND OSTREL_LIBRARY_TYPE STREQUAL "SHARED")
    list(TRANSFORM L_PROGRAM_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(REMOVE_ITEM srcs ${L_PROGRAM_SOURCES})
    add_library(${name}_program OBJECT ${L_PROGRAM_SOURCES})
    target_compile_options(${name}_program PRIVATE ${OSTREL_WARNINGS})
    target_include_directories(${name}_program PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    # Shared libraries that link their folders themselves (app, intro, the peers) take a copy, which the program's
    # own overrides.
    set_target_properties(${name}_program PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  if(srcs)
    add_library(${name} ${OSTREL_LIBRARY_TYPE} ${srcs})
    target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  if(NOT OSTREL_LIBRARY_TYPE STREQUAL "SHARED")
    target_link_libraries(${name} ${scope} ${L_DEPS})
    return()
  endif()
  if(TARGET ${name}_program)
    target_link_libraries(${name} INTERFACE ${name}_program $<TARGET_OBJECTS:${name}_program>)
  endif()
  # Some folders use each other (mbase and mawt), which only archives may: a shared library links the imported
  # libraries (Name::Name) itself and takes the rest, the other folders' among them, from the program that loads it,
  # whose link line names them all.
  foreach(dep ${L_DEPS})
    if(dep MATCHES "::")
      target_link_libraries(${name} ${scope} ${dep})
    else()
      target_link_libraries(${name} INTERFACE ${dep})
    endif()
  endforeach()
endfunction()

# ostrel_test_settings(TARGET)
# How a test program is compiled and what it links; the shared precompiled test headers are built the same way, as
# the compiler takes them only into a program compiled with the same options.
function(ostrel_test_settings target)
  target_compile_options(${target} PRIVATE ${OSTREL_WARNINGS})
  # Test code builds without optimisation: it compiles three times faster and runs fast enough.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  target_link_libraries(${target} PRIVATE testsupport GTest::gtest_main GTest::gmock)
endfunction()

# The tests run "python3" from the path. Where that is a version manager's shim, which starts a shell and several
# programs before the interpreter (seconds a call on a loaded machine, and a mail test reads its outbox through
# Python dozens of times), the tests' path starts with a folder holding the interpreter the shim chose.
find_program(OSTREL_PYTHON3 python3)
set(OSTREL_TEST_PATH "")
if(OSTREL_PYTHON3)
  execute_process(COMMAND ${OSTREL_PYTHON3} -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE python_executable OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE python_result)
  if(python_result EQUAL 0 AND EXISTS "${python_executable}")
    set(OSTREL_TEST_PATH ${CMAKE_BINARY_DIR}/tests/bin)
    file(MAKE_DIRECTORY ${OSTREL_TEST_PATH})
    file(CREATE_LINK ${python_executable} ${OSTREL_TEST_PATH}/python3 SYMBOLIC)
  endif()
endif()

# The number of a test file's line "// KEY: N" in out, default when the file has none.
function(ostrel_header_number file key default out)
  set(value ${default})
  file(STRINGS ${file} line REGEX "^// ${key}:")
  if(line)
    string(REGEX REPLACE "^// ${key}:[ ]*([0-9]+).*" "\\1" value "${line}")
  endif()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# ostrel_tests(PREFIX [LIBS targets...] [BY_SUITE files...] [RELEASE files...] [RELEASE_ALL])
# One GoogleTest executable per *Test.cpp below the calling folder, named PREFIX_<file>, run by CTest as one test;
# a file named in BY_SUITE (without .cpp) runs as one CTest test per suite of its TEST_F lines, PREFIX_<file>.<suite>,
# so that long suites run side by side, each within the time limit.
# A first line "// test-labels: threads" marks a file whose tests the ThreadSanitizer build runs; that build
# makes only those. The label is one word (PREFIX-threads), so `ctest -L threads` matches it as a pattern.
# A line "// test-timeout: SECONDS" at the top raises the test's time limit above the usual 300 s.
# A line "// test-shards: N" at the top runs the file as N CTest tests side by side, PREFIX_<file>.<i>of<N>, each
# with its share of the cases (GoogleTest's sharding runs every case in exactly one of them).
# The files named in RELEASE, or all of them with RELEASE_ALL, also run on the release build of `make run` (label
# release): there the target release-tests builds them, as test-programs builds every test program of a build.
function(ostrel_tests prefix)
  cmake_parse_arguments(T "RELEASE_ALL" "" "LIBS;BY_SUITE;RELEASE" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(test ${tests})
    get_filename_component(base ${test} NAME_WE)
    set(target ${prefix}_${base})
    set(label ${prefix})
    file(STRINGS ${test} labels_line REGEX "^// test-labels:")
    if(labels_line)
      string(REGEX REPLACE "^// test-labels:[ ]*" "" extra "${labels_line}")
      string(STRIP "${extra}" extra)
      set(label ${prefix}-${extra})
    endif()
    if(OSTREL_SANITIZE MATCHES "thread" AND NOT label MATCHES "threads")
      continue()
    endif()
    # A test whose own bounded waits may add up to more than 300 s names its limit.
    ostrel_header_number(${test} test-timeout 300 timeout)
    add_executable(${target} ${test})
    ostrel_test_settings(${target})
    target_precompile_headers(${target} REUSE_FROM testheaders)
    target_link_libraries(${target} PRIVATE ${T_LIBS})
    set_property(GLOBAL APPEND PROPERTY OSTREL_TEST_PROGRAMS ${target})
    if(T_RELEASE_ALL OR base IN_LIST T_RELEASE)
      list(APPEND label release)
      set_property(GLOBAL APPEND PROPERTY OSTREL_RELEASE_TEST_PROGRAMS ${target})
    endif()
    # The runs of the program: the whole program, or one per suite and one more for whatever those filters miss
    # (a TEST or TEST_P, a suite declared otherwise); each run as several shards side by side when the file asks.
    set(runs ${target})
    set(filter_of_${target} "")
    if(base IN_LIST T_BY_SUITE)
      file(STRINGS ${test} suite_lines REGEX "^TEST_F\\([A-Za-z0-9_]+,")
      set(suites "")
      foreach(line ${suite_lines})
        string(REGEX REPLACE "^TEST_F\\(([A-Za-z0-9_]+),.*" "\\1" suite "${line}")
        list(APPEND suites ${suite})
      endforeach()
      list(REMOVE_DUPLICATES suites)
      set(runs "")
      foreach(suite ${suites})
        list(APPEND runs ${target}.${suite})
        set(filter_of_${target}.${suite} --gtest_filter=${suite}.*)
      endforeach()
      list(JOIN suites ".*:" others)
      list(APPEND runs ${target}.others)
      set(filter_of_${target}.others --gtest_filter=-${others}.*)
    endif()
    ostrel_header_number(${test} test-shards 1 shards)
    foreach(run ${runs})
      set(path_change "")
      if(OSTREL_TEST_PATH)
        set(path_change ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${OSTREL_TEST_PATH}")
      endif()
      if(shards EQUAL 1)
        add_test(NAME ${run} COMMAND ${target} --gtest_brief=1 ${filter_of_${run}})
        set_tests_properties(${run} PROPERTIES TIMEOUT ${timeout} LABELS "${label}" ${path_change})
        continue()
      endif()
      math(EXPR last "${shards} - 1")
      foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        set(name ${run}.${number}of${shards})
        add_test(NAME ${name} COMMAND ${target} --gtest_brief=1 ${filter_of_${run}})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS "${label}"
                             ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}" ${path_change})
      endforeach()
    endforeach()
  endforeach()
endfunction()
