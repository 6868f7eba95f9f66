# Two install components:
#   game  <game dir>/bin/glorps with <game dir>/Resources/ (the game finds
#         its data from its own path), a `glorps` command link on PATH, the
#         desktop entry, icon, AppStream metainfo and manual page.
#   dev   the framework: headers in include/tuvcode/ (util/ and ext/json/
#         kept), static libraries, the CMake package and tuvcode.pc.
# `cmake --install build` installs both; `--component game|dev` one of them.
# Every folder is relative to the install prefix unless given absolute, so
# `cmake --install build --prefix ~/.local` writes under ~/.local only.

# Build trees configured before these became relative hold the former
# absolute defaults (typed PATH): they take the new ones.
function(_glorps_drop_old_default var old)
  get_property(type CACHE ${var} PROPERTY TYPE)
  if(type STREQUAL "PATH" AND "$CACHE{${var}}" STREQUAL "${old}")
    unset(${var} CACHE)
  endif()
endfunction()
_glorps_drop_old_default(GLORPS_GAME_DIR "")
_glorps_drop_old_default(GLORPS_BIN_LINK_DIR /usr/local/bin)
_glorps_drop_old_default(GLORPS_DESKTOP_DIR /usr/share)

set(GLORPS_GAME_DIR "${CMAKE_INSTALL_LIBDIR}/glorps" CACHE STRING
    "Folder of the game's bin/ and Resources/ (relative: under the install prefix)")
set(GLORPS_BIN_LINK_DIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING
    "Folder on PATH that gets the glorps command link (relative: under the install prefix)")
set(GLORPS_DESKTOP_DIR "${CMAKE_INSTALL_DATADIR}" CACHE STRING
    "Where the desktop entry, icon, metainfo and manual page go (relative: under the install prefix)")

# ---- game -------------------------------------------------------------------

# AppStream metainfo, named after the application identifier.
configure_file(${CMAKE_SOURCE_DIR}/packaging/glorps.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${GLORPS_APP_ID}.metainfo.xml @ONLY)

# Manual page, compressed as Debian wants it (gzip -9n: no name, no time).
configure_file(${CMAKE_SOURCE_DIR}/packaging/glorps.6.in ${CMAKE_BINARY_DIR}/glorps.6 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/glorps.6.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/glorps.6 > ${CMAKE_BINARY_DIR}/glorps.6.gz
  DEPENDS ${CMAKE_BINARY_DIR}/glorps.6 VERBATIM)
add_custom_target(glorps_man ALL DEPENDS ${CMAKE_BINARY_DIR}/glorps.6.gz)

# The same install rules as a game maker's packaged game
# (cmake/TuvcodePackage.cmake), in the folders chosen above.
_tuvcode_install_game(glorps COMPONENT game DATA ${CMAKE_SOURCE_DIR}/data
  ROOT "${GLORPS_GAME_DIR}" LINK_DIR "${GLORPS_BIN_LINK_DIR}" SHARE_DIR "${GLORPS_DESKTOP_DIR}"
  DESKTOP ${CMAKE_SOURCE_DIR}/cmake/glorps.desktop.in ICON ${CMAKE_SOURCE_DIR}/data/icon.png
  METAINFO ${CMAKE_BINARY_DIR}/${GLORPS_APP_ID}.metainfo.xml MANUAL ${CMAKE_BINARY_DIR}/glorps.6.gz)

# ---- dev: the framework -----------------------------------------------------

include(cmake/InstallDev.cmake)
