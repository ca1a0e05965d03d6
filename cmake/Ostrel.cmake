# Build helpers shared by every folder: one static library per source folder, one test binary per test file.

set(OSTREL_WARNINGS -Wall -Wextra -Wno-unused-parameter -Werror=delete-incomplete)

if(OSTREL_SANITIZE)
  add_compile_options(-fsanitize=${OSTREL_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${OSTREL_SANITIZE})
  if(OSTREL_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# ostrel_library(NAME [DEPS targets...])
# A static library of every .cpp below the calling folder; includes are rooted at src/ and include/.
function(ostrel_library name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} ${scope} ${L_DEPS})
endfunction()

# ostrel_tests(PREFIX [LIBS targets...])
# One GoogleTest executable per *Test.cpp below the calling folder, named PREFIX_<file>.
function(ostrel_tests prefix)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(test ${tests})
    get_filename_component(base ${test} NAME_WE)
    set(target ${prefix}_${base})
    add_executable(${target} ${test})
    target_compile_options(${target} PRIVATE ${OSTREL_WARNINGS})
    target_link_libraries(${target} PRIVATE ${T_LIBS} testsupport GTest::gtest_main GTest::gmock)
    # Test code builds without optimisation: it compiles three times faster and runs fast enough.
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
    # A first line "// test-labels: threads" marks a file whose tests `make tsan` runs again; the label is one
    # word (PREFIX-threads) because the test discovery flattens label lists, and `ctest -L` takes a pattern.
    set(labels ${prefix})
    file(STRINGS ${test} labels_line REGEX "^// test-labels:")
    if(labels_line)
      string(REGEX REPLACE "^// test-labels:[ ]*" "" extra "${labels_line}")
      string(STRIP "${extra}" extra)
      set(labels ${prefix}-${extra})
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 120 LABELS ${labels})
  endforeach()
endfunction()
