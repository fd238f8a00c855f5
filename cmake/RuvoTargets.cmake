# Helpers shared by the folder CMakeLists.

# Warnings for our own code only (JUCE and generated Qt files are compiled
# without them).
set(RUVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# ruvo_library(<name> [DEPENDS <targets...>] [PRIVATE_DEPENDS <targets...>])
# A static library from every .cpp/.h of the calling folder. Headers are
# included by folder-qualified names ("foundation/hfilename.h"), so the
# project root is the include root.
function(ruvo_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  if(NOT _sources)
    # A folder whose code has not landed yet: an empty interface target, so
    # that the dependency graph is already the final one.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS} ${ARG_PRIVATE_DEPENDS})
    return()
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${RUVO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# ruvo_test(<name> SOURCES <files...> DEPENDS <targets...> [GUI])
# One GoogleTest executable; every test case becomes a CTest test that runs in
# the headless environment (tests/headless.env) with its own temporary
# settings, home and temporary folders (made by the test main).
function(ruvo_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${RUVO_WARNINGS})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ruvo_test_main_gui ${ARG_DEPENDS})
  else()
    target_link_libraries(${name} PRIVATE ruvo_test_main ${ARG_DEPENDS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "${RUVO_TEST_ENVIRONMENT}" TIMEOUT 300)
endfunction()
