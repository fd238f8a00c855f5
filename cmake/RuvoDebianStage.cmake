# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of the Debian
# package before it is made:
# - the doc folder gets Debian's "copyright" and "changelog.gz" in place of
#   the licence text, which every Debian system has in
#   /usr/share/common-licenses/GPL-3;
# - the (already stripped) program loses the compiler's .comment and .note
#   sections, as Debian's own packages do.
file(GLOB_RECURSE _licences "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/${CPACK_RUVO_DEB_DOC_DIR}/LICENSE")
if(NOT _licences)
  message(FATAL_ERROR "no staged ${CPACK_RUVO_DEB_DOC_DIR}/LICENSE below ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(_licence ${_licences})
  get_filename_component(_doc ${_licence} DIRECTORY)
  file(REMOVE ${_licence})
  file(COPY_FILE ${CPACK_RUVO_DEB_COPYRIGHT} ${_doc}/copyright)
  execute_process(COMMAND ${CPACK_RUVO_GZIP} -9nc ${CPACK_RUVO_DEB_CHANGELOG}
                  OUTPUT_FILE ${_doc}/changelog.gz RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "gzip of the changelog failed")
  endif()
  file(CHMOD ${_doc}/copyright ${_doc}/changelog.gz
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

file(GLOB_RECURSE _programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/ruvo")
foreach(_program ${_programs})
  execute_process(COMMAND ${CPACK_RUVO_STRIP} --remove-section=.comment --remove-section=.note ${_program}
                  RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "strip of ${_program} failed")
  endif()
endforeach()
