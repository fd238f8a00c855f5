# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers shared by the folder CMakeLists.

# Warnings for our own code only (JUCE and generated Qt files are compiled
# without them).
set(RUVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# ruvo_library(<name> [DEPENDS <targets...>] [PRIVATE_DEPENDS <targets...>]
#               [EXCLUDE <file names...>])
# A static library from every .cpp/.h/.ui/.qrc of the calling folder but the
# excluded ones. Headers are included by folder-qualified names
# ("foundation/hfilename.h"), so the project root is the include root.
# A folder whose code has not landed yet still gives a (empty) static
# library, so that the dependency graph is already the final one.
function(ruvo_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(_excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM _sources ${CMAKE_CURRENT_SOURCE_DIR}/${_excluded})
  endforeach()
  set(_cpp ${_sources})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(NOT _cpp)
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${_empty})
      file(WRITE ${_empty} "// ${name} has no code yet.\n")
    endif()
    list(APPEND _sources ${_empty})
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${RUVO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# ruvo_test(<name> SOURCES <files...> DEPENDS <targets...> [GUI] [SERIAL <filter>])
# One GoogleTest executable; every test case becomes a CTest test that runs in
# the headless environment (tests/headless.env) with its own temporary
# settings, home and temporary folders (made by the test main).
# SERIAL: the test cases matching the GoogleTest filter run alone, never
# beside other tests (those that drive a sound server in real time: on a
# loaded machine its requests time out).
function(ruvo_test name)
  cmake_parse_arguments(ARG "GUI" "SERIAL" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${RUVO_WARNINGS})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ruvo_test_main_gui ${ARG_DEPENDS})
  else()
    target_link_libraries(${name} PRIVATE ruvo_test_main ${ARG_DEPENDS})
  endif()
  if(ARG_SERIAL)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      TEST_FILTER "-${ARG_SERIAL}"
      PROPERTIES ENVIRONMENT "${RUVO_TEST_ENVIRONMENT}" TIMEOUT 300)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      TEST_FILTER "${ARG_SERIAL}"
      PROPERTIES ENVIRONMENT "${RUVO_TEST_ENVIRONMENT}" TIMEOUT 300 RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "${RUVO_TEST_ENVIRONMENT}" TIMEOUT 300)
  endif()
endfunction()
