# Two install components:
#   game  <game dir>/bin/glorps with <game dir>/Resources/ (the game finds
#         its data from its own path), a `glorps` command link on PATH, the
#         desktop entry, icon, AppStream metainfo and manual page.
#   dev   the framework: headers in include/tuvcode/ (util/ and ext/json/
#         kept), static libraries, the CMake package and tuvcode.pc.
# `cmake --install build` installs both; `--component game|dev` one of them.
set(GLORPS_GAME_DIR "" CACHE PATH
    "Folder of the game's bin/ and Resources/ (absolute); empty: the install prefix")
set(GLORPS_BIN_LINK_DIR /usr/local/bin CACHE PATH "Folder on PATH that gets the glorps command")
set(GLORPS_DESKTOP_DIR /usr/share CACHE PATH
    "Where the desktop entry, icon, metainfo and manual page go")

# ---- game -------------------------------------------------------------------

if(GLORPS_GAME_DIR)
  set(_game_dest ${GLORPS_GAME_DIR}/)
  set(_game_root "${GLORPS_GAME_DIR}")
else()
  set(_game_dest "")
  # The prefix chosen at install time (`cmake --install --prefix`), not only
  # the configured one.
  set(_game_root "\${CMAKE_INSTALL_PREFIX}")
endif()

install(TARGETS glorps RUNTIME DESTINATION ${_game_dest}bin COMPONENT game)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${_game_dest}Resources COMPONENT game)

# The desktop entry and the command link name the game's real path.
install(CODE "
  set(GLORPS_GAME_ROOT \"${_game_root}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/glorps.desktop.in\" \"${CMAKE_BINARY_DIR}/glorps.desktop\" @ONLY)
" COMPONENT game)
install(FILES ${CMAKE_BINARY_DIR}/glorps.desktop DESTINATION ${GLORPS_DESKTOP_DIR}/applications
        COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/data/icon.png DESTINATION ${GLORPS_DESKTOP_DIR}/icons/hicolor/256x256/apps
        RENAME glorps.png COMPONENT game)
# No link when the game's bin/ is that folder (prefix /usr/local): the link
# would replace the program with a link to itself.
install(CODE "
  if(NOT \"${_game_root}/bin\" STREQUAL \"${GLORPS_BIN_LINK_DIR}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${GLORPS_BIN_LINK_DIR}\")
    file(CREATE_LINK \"${_game_root}/bin/glorps\" \"\$ENV{DESTDIR}${GLORPS_BIN_LINK_DIR}/glorps\" SYMBOLIC)
    message(STATUS \"Linked: \$ENV{DESTDIR}${GLORPS_BIN_LINK_DIR}/glorps\")
  endif()
" COMPONENT game)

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

set(TUVCODE_LIBRARIES tuv_json tuv_md5 tuv_base64 tuv_db tuv_web tuv_driver tuv_gfx tuv_font
    tuv_gui tuv_mixer)
set(TUVCODE_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/tuvcode)
set(TUVCODE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tuvcode)

# Every header of the framework but the driver's internal ones (names with
# "-private" or "-decode"): new modules are installed without a list to edit.
include(cmake/Headers.cmake)
tuv_public_headers(TUVCODE_HEADERS)
foreach(h ${TUVCODE_HEADERS})
  get_filename_component(sub ${h} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/tuvcode/${h} DESTINATION ${TUVCODE_INCLUDE_DIR}/${sub} COMPONENT dev)
endforeach()

install(TARGETS ${TUVCODE_LIBRARIES} tuvcode EXPORT tuvcodeTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(EXPORT tuvcodeTargets NAMESPACE tuvcode:: DESTINATION ${TUVCODE_CMAKE_DIR} COMPONENT dev)

include(CMakePackageConfigHelpers)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/tuvcodeConfig.cmake.in
  ${CMAKE_BINARY_DIR}/tuvcodeConfig.cmake INSTALL_DESTINATION ${TUVCODE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tuvcodeConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/tuvcodeConfig.cmake ${CMAKE_BINARY_DIR}/tuvcodeConfigVersion.cmake
        DESTINATION ${TUVCODE_CMAKE_DIR} COMPONENT dev)

# pkg-config: the prefix is found from the .pc file's own folder, so a staged
# (DESTDIR) or moved install works as well as the installed one.
file(RELATIVE_PATH TUVCODE_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TUVCODE_PC_TO_PREFIX "${TUVCODE_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/tuvcode.pc.in ${CMAKE_BINARY_DIR}/tuvcode.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tuvcode.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
