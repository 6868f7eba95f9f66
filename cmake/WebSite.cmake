# The web site: build-web/site/index.html with its .js, .wasm and .data
# (data/ preloaded as /Resources, where the driver looks for it) and
# build-web/glorps-web.zip, made by tuvcode_add_game (game/CMakeLists.txt).
set(GLORPS_SITE_DIR ${CMAKE_BINARY_DIR}/site)
