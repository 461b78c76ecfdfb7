# Helpers shared by every module.

set(TREVNA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# trevna_library(<name> <alias> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(trevna_library name alias)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(${alias} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  trevna_warnings(${name})
endfunction()

function(trevna_warnings target)
  target_compile_options(${target} PRIVATE ${TREVNA_WARNINGS})
  if(TREVNA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# trevna_module_tests(<module> <libraries...>): tests/unit/<module>/*_test.cpp
# become one test binary <module>_tests, registered with CTest.
function(trevna_module_tests module)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/${module}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${module}_tests ${sources})
  target_link_libraries(${module}_tests PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_include_directories(${module}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${module}_tests PRIVATE
    TREVNA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  trevna_warnings(${module}_tests)
  add_test(NAME ${module}_tests COMMAND ${module}_tests WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()
