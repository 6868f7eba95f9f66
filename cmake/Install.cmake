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

install(TARGETS glorps RUNTIME DESTINATION ${GLORPS_GAME_DIR}/bin COMPONENT game)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${GLORPS_GAME_DIR}/Resources COMPONENT game)

# The desktop entry and the command link name the game's real path, known
# only at install time (`cmake --install --prefix` may pick another prefix):
# both are written straight into their place, never into the build tree.
string(CONFIGURE [==[
  macro(_glorps_install_dir out dir)
    if(IS_ABSOLUTE "${dir}")
      cmake_path(SET ${out} NORMALIZE "${dir}")
    else()
      cmake_path(SET ${out} NORMALIZE "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    string(REGEX REPLACE "(.)/$" "\\1" ${out} "${${out}}")
  endmacro()
  _glorps_install_dir(_glorps_root "@GLORPS_GAME_DIR@")
  _glorps_install_dir(_glorps_link_dir "@GLORPS_BIN_LINK_DIR@")
  _glorps_install_dir(_glorps_share "@GLORPS_DESKTOP_DIR@")

  set(_glorps_entry "$ENV{DESTDIR}${_glorps_share}/applications/glorps.desktop")
  file(READ "@CMAKE_SOURCE_DIR@/cmake/glorps.desktop.in" _glorps_text)
  set(GLORPS_GAME_ROOT "${_glorps_root}")
  string(CONFIGURE "${_glorps_text}" _glorps_text @ONLY)
  message(STATUS "Installing: ${_glorps_entry}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${_glorps_share}/applications")
  file(WRITE "${_glorps_entry}" "${_glorps_text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_glorps_entry}")

  # No link where the game's bin/ is that folder: it would replace the
  # program with a link to itself.
  if(NOT "${_glorps_root}/bin" STREQUAL "${_glorps_link_dir}")
    set(_glorps_link "$ENV{DESTDIR}${_glorps_link_dir}/glorps")
    message(STATUS "Linking: ${_glorps_link} -> ${_glorps_root}/bin/glorps")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${_glorps_link_dir}")
    file(CREATE_LINK "${_glorps_root}/bin/glorps" "${_glorps_link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_glorps_link}")
  endif()
]==] _glorps_install_code @ONLY)
install(CODE "${_glorps_install_code}" COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/data/icon.png DESTINATION ${GLORPS_DESKTOP_DIR}/icons/hicolor/256x256/apps
        RENAME glorps.png COMPONENT game)

# AppStream metainfo, named after the application identifier.
configure_file(${CMAKE_SOURCE_DIR}/packaging/glorps.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${GLORPS_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${GLORPS_APP_ID}.metainfo.xml DESTINATION ${GLORPS_DESKTOP_DIR}/metainfo
        COMPONENT game)

# Manual page, compressed as Debian wants it (gzip -9n: no name, no time).
configure_file(${CMAKE_SOURCE_DIR}/packaging/glorps.6.in ${CMAKE_BINARY_DIR}/glorps.6 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/glorps.6.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/glorps.6 > ${CMAKE_BINARY_DIR}/glorps.6.gz
  DEPENDS ${CMAKE_BINARY_DIR}/glorps.6 VERBATIM)
add_custom_target(glorps_man ALL DEPENDS ${CMAKE_BINARY_DIR}/glorps.6.gz)
install(FILES ${CMAKE_BINARY_DIR}/glorps.6.gz DESTINATION ${GLORPS_DESKTOP_DIR}/man/man6 COMPONENT game)

# ---- dev: the framework -----------------------------------------------------

include(cmake/InstallDev.cmake)
