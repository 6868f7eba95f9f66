# Installed layout: <prefix>/bin/glorps and <prefix>/Resources/ (the game
# finds its data from its own path), a `glorps` command on PATH, and a
# desktop entry with its icon.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/glorps CACHE PATH "Installation folder" FORCE)
endif()
set(GLORPS_BIN_LINK_DIR /usr/local/bin CACHE PATH "Folder on PATH that gets the glorps command")
set(GLORPS_DESKTOP_DIR /usr/share CACHE PATH "Where desktop entries and icons go")

install(TARGETS glorps RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION Resources)

# The desktop entry and the command link name the prefix chosen at install
# time (`cmake --install --prefix`), not only the configured one.
install(CODE "
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/glorps.desktop.in\" \"${CMAKE_BINARY_DIR}/glorps.desktop\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/glorps.desktop DESTINATION ${GLORPS_DESKTOP_DIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icon.png DESTINATION ${GLORPS_DESKTOP_DIR}/icons/hicolor/256x256/apps
        RENAME glorps.png)
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${GLORPS_BIN_LINK_DIR}\")
  file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/bin/glorps\" \"\$ENV{DESTDIR}${GLORPS_BIN_LINK_DIR}/glorps\" SYMBOLIC)
  message(STATUS \"Linked: \$ENV{DESTDIR}${GLORPS_BIN_LINK_DIR}/glorps\")
")
