# Installed layout: <prefix>/bin/glorps and <prefix>/Resources/ (the game
# finds its data from its own path), plus a command on PATH and a desktop entry.
set(CMAKE_INSTALL_PREFIX /opt/glorps CACHE PATH "" )
install(TARGETS glorps RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION Resources)
