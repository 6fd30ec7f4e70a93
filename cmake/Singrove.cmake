# Project-wide helpers: warnings per target and one way to declare a test.

# Turns on the project's warnings for one target, in every build; they are errors only with
# SINGROVE_WERROR (our presets and CI), so that a packager's build with another compiler or other
# flags does not fail on a warning. GCC 12 reports false -Wrestrict overlaps inside std::string at
# -O3 (GCC bug 105329), so that one warning is left off.
function(singrove_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                         -Wno-sign-conversion $<$<BOOL:${SINGROVE_WERROR}>:-Werror>
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# Declares a library of the project: singrove_library(name SOURCES ... [DEPS ...]).
# It gets the alias singrove::name and the repository root as its include root.
function(singrove_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(singrove_${name} STATIC ${ARG_SOURCES})
  add_library(singrove::${name} ALIAS singrove_${name})
  target_include_directories(singrove_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(singrove_${name} PUBLIC ${ARG_DEPS})
  singrove_warnings(singrove_${name})
endfunction()

# Declares a GoogleTest suite:
# add_singrove_test(name SOURCES ... [DEPS ...] [TIMEOUT seconds] [FILTER gtest-filter]).
# Every test of the suite is registered with CTest under its own name; TIMEOUT bounds each one;
# FILTER leaves out the tests it excludes.
function(add_singrove_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;FILTER;RESOURCE_LOCK" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  singrove_warnings(${name})
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  # Tests that change something their process shares with others (a registry key, a port).
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  # A cross-built suite lists its tests when CTest runs, not while it builds.
  set(discovery "")
  if(ARG_FILTER)
    list(APPEND discovery TEST_FILTER ${ARG_FILTER})
  endif()
  if(CMAKE_CROSSCOMPILING)
    list(APPEND discovery DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${discovery} PROPERTIES ${properties})
endfunction()
