# SPDX-License-Identifier: GPL-3.0-or-later
# The program's documents (licence, third-party notice, manual page) and the
# Debian changelog of its package. Included at the end of the top-level
# CMakeLists; the folders' own install rules put the program into bin/ and
# its data into share/ruvo/. scripts/package.sh makes the Debian package from
# an installation of this build.

# The licence and the third-party notice (with the notice of the JUCE modules
# compiled into the program), which the help shows too.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
        DESTINATION ${RUVO_INSTALL_DOC_DIR})

# The manual page with the version and the date of the release, compressed
# as Debian wants it (gzip -n: no name or time in the file, so that the
# package is reproducible).
find_program(RUVO_GZIP gzip REQUIRED)
set(RUVO_MANUAL ${CMAKE_BINARY_DIR}/packaging/ruvo.1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/ruvo.1.in ${RUVO_MANUAL} @ONLY)
set(_man ${RUVO_MANUAL}.gz)
add_custom_command(
  OUTPUT ${_man}
  COMMAND ${RUVO_GZIP} -9nc ${RUVO_MANUAL} > ${_man}
  DEPENDS ${RUVO_MANUAL}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(ruvo_manual ALL DEPENDS ${_man})
install(FILES ${_man} DESTINATION share/man/man1)

# The Debian changelog's entry of this release: its version and its time
# (RUVO_RELEASE_TIME, from SOURCE_DATE_EPOCH when set, which
# scripts/package.sh takes from the last commit).
string(TIMESTAMP RUVO_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(VERSION ${PROJECT_VERSION})
set(DATE ${RUVO_RELEASE_TIME})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)

# Last of the install rules: the desktop database and the icon cache of an
# installation into its place (not of a staged one, DESTDIR).
include(GNUInstallDirs)
install(CODE "set(RUVO_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/RuvoInstallCaches.cmake)
