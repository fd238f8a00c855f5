# SPDX-License-Identifier: GPL-3.0-or-later
# The programs that run without a screen (headless transcription, loading
# audio, reading MIDI) load no GUI library: no Qt widgets or GUI module, no
# X11, XCB, Wayland or OpenGL library, directly or through another library.
#   cmake "-DPROGRAMS=<program;...>" -P headless_libraries_test.cmake
foreach(program ${PROGRAMS})
  execute_process(COMMAND ldd ${program} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd ${program}: exit ${rc}\n${out}${err}")
  endif()
  string(REGEX MATCHALL "lib(Qt5(Widgets|Gui|OpenGL|Help|XcbQpa)|X11|Xext|xcb|wayland|GL|GLX|EGL|OpenGL)[^ \t\n]*"
         gui "${out}")
  if(gui)
    list(REMOVE_DUPLICATES gui)
    string(REPLACE ";" ", " gui "${gui}")
    message(FATAL_ERROR "${program} loads GUI libraries: ${gui}")
  endif()
endforeach()
