# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install` after every file is in place (cmake/RuvoPackaging.cmake
# names it, with RUVO_INSTALL_DATADIR, the data folder relative to the
# prefix). File managers offer the program in "Open with" for the types its
# desktop entry names only once the desktop database of the installation
# (share/applications/mimeinfo.cache) lists it, and GTK finds its icon
# through the theme's icon cache: an installation into its place
# (`cmake --install build --prefix /usr/local`) updates both, as a package's
# triggers would. A staged installation (DESTDIR, as the Debian package's
# build makes) leaves them alone: they belong to the system it is installed
# on, and the package's triggers update them there.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(_ruvo_share "${CMAKE_INSTALL_PREFIX}/${RUVO_INSTALL_DATADIR}")

find_program(RUVO_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(RUVO_UPDATE_DESKTOP_DATABASE)
  message(STATUS "Updating the desktop database: ${_ruvo_share}/applications")
  execute_process(COMMAND ${RUVO_UPDATE_DESKTOP_DATABASE} -q "${_ruvo_share}/applications"
                  RESULT_VARIABLE _ruvo_result)
  if(NOT _ruvo_result EQUAL 0)
    message(WARNING "update-desktop-database failed (${_ruvo_result}); file managers may not offer "
                    "RUVO in \"Open with\" until it has run on ${_ruvo_share}/applications")
  endif()
else()
  message(STATUS "update-desktop-database (desktop-file-utils) is not installed: file managers offer "
                 "RUVO in \"Open with\" once `update-desktop-database ${_ruvo_share}/applications` has run")
endif()

find_program(RUVO_GTK_UPDATE_ICON_CACHE gtk-update-icon-cache)
if(RUVO_GTK_UPDATE_ICON_CACHE)
  message(STATUS "Updating the icon cache: ${_ruvo_share}/icons/hicolor")
  # -t: a prefix's hicolor folder has no index.theme of its own.
  execute_process(COMMAND ${RUVO_GTK_UPDATE_ICON_CACHE} -q -t -f "${_ruvo_share}/icons/hicolor"
                  RESULT_VARIABLE _ruvo_result)
  if(NOT _ruvo_result EQUAL 0)
    message(WARNING "gtk-update-icon-cache failed (${_ruvo_result}) on ${_ruvo_share}/icons/hicolor")
  endif()
endif()
