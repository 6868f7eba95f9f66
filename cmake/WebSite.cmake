# The web site: build-web/site/index.html with its .js, .wasm and .data
# (data/ preloaded as /Resources, where the driver looks for it).
set(GLORPS_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set_target_properties(glorps PROPERTIES
  OUTPUT_NAME index SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${GLORPS_SITE_DIR})
set(WEB_DIR ${CMAKE_SOURCE_DIR}/web)
glorps_web_program(glorps)
target_link_options(glorps PRIVATE
  --shell-file ${WEB_DIR}/shell.html
  # the HTML minifier of this Emscripten crashes at -O1 and above
  -sMINIFY_HTML=0)
set_property(TARGET glorps APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/shell.html)
