# SPDX-License-Identifier: GPL-3.0-or-later
# The program's documents in <prefix>/share/doc/ruvo/ and the Debian package
# (CPack; scripts/package.sh builds it). Included at the end of the top-level
# CMakeLists; the folders' own install rules put the program into bin/ and
# its data into share/ruvo/.

# The licence and the third-party notice, which the help shows too. The
# package's "copyright" file (Debian's machine-readable form) points to the
# licence text every Debian system has.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
        DESTINATION ${RUVO_INSTALL_DOC_DIR})
