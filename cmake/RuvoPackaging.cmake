# SPDX-License-Identifier: GPL-3.0-or-later
# The program's documents (licence, third-party notice, manual page) and the
# Debian package (CPack; scripts/package.sh builds it). Included at the end of
# the top-level CMakeLists; the folders' own install rules put the program
# into bin/ and its data into share/ruvo/.

# The licence and the third-party notice, which the help shows too.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
        DESTINATION ${RUVO_INSTALL_DOC_DIR})

# The manual page, compressed as Debian wants it (gzip -n: no name or time in
# the file, so that the package is reproducible).
find_program(RUVO_GZIP gzip REQUIRED)
set(_man ${CMAKE_BINARY_DIR}/packaging/ruvo.1.gz)
add_custom_command(
  OUTPUT ${_man}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${RUVO_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/ruvo.1 > ${_man}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/ruvo.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(ruvo_manual ALL DEPENDS ${_man})
install(FILES ${_man} DESTINATION share/man/man1)

# The Debian package. Its dependencies: the libraries' packages as
# dpkg-shlibdeps finds them from the program, and what it loads or runs
# without linking it (the Qt SQLite driver of the help, rubberband, xdg-open,
# a SoundFont).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "RUVO developers")
set(CPACK_PACKAGE_CONTACT "RUVO developers <ruvo@kelandra.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "transcribes recorded music into MIDI")
# The summary above is the synopsis line; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "RUVO opens recordings (WAV, MP3, FLAC, Ogg and other audio files), turns a
selected range into notes and opens them as a MIDI document, which it plays,
alone or together with the recording, and saves as a Standard MIDI File.
It also recognises notes live from a sound input, records audio, converts
many files in one batch and detects the tuning and key of a recording.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kelandra.example/ruvo/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt5sql5-sqlite, rubberband-cli, xdg-utils, fluid-soundfont-gm | timgm6mb-soundfont")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pavucontrol | pavucontrol-qt | qasmixer, jackd2")
# Debian's files in the package's doc folder: the machine-readable copyright
# (it points to /usr/share/common-licenses/GPL-3, so the package leaves out
# LICENSE) and the compressed changelog; see cmake/RuvoDebianStage.cmake.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(RUVO_DEB_COPYRIGHT ${PROJECT_SOURCE_DIR}/packaging/copyright)
set(RUVO_DEB_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
set(RUVO_DEB_DOC_DIR ${RUVO_INSTALL_DOC_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/RuvoDebianStage.cmake)
# Read by that script (CPack hands it every CPACK_ variable).
set(CPACK_RUVO_DEB_COPYRIGHT ${RUVO_DEB_COPYRIGHT})
set(CPACK_RUVO_DEB_CHANGELOG ${RUVO_DEB_CHANGELOG})
set(CPACK_RUVO_DEB_DOC_DIR ${RUVO_DEB_DOC_DIR})
set(CPACK_RUVO_GZIP ${RUVO_GZIP})
set(CPACK_RUVO_STRIP ${CMAKE_STRIP})
include(CPack)
