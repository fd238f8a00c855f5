# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-layers.py on a small tree with two upward dependencies (an
# include and a library link) and one allowed one (dialogs on settings_ui):
# it fails and names each offence by file and line, and only those.
#   cmake -DPYTHON=<python3> -DSCRIPT=<check-layers.py> -DTREE=<tree> -P check_layers_test.cmake
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${TREE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "exit code ${rc}, expected 1\n${out}${err}")
endif()
set(expected
  "foundation/widget.h:3: foundation/ includes app/, a layer above it: #include \"app/mainwindow.h\"\n"
  "dialogs/CMakeLists.txt:4: ruvo_dialogs links ruvo_app, a layer above it\n")
string(CONCAT expected ${expected})
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output:\n${out}\nexpected:\n${expected}")
endif()
