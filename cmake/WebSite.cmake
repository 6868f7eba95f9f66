# The web site: build-web/site/index.html with its .js, .wasm and .data
# (data/ preloaded as /Resources, where the driver looks for it).
set(GLORPS_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set_target_properties(glorps PROPERTIES
  OUTPUT_NAME index SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${GLORPS_SITE_DIR})
set(WEB_DIR ${CMAKE_SOURCE_DIR}/web)
target_link_options(glorps PRIVATE
  --shell-file ${WEB_DIR}/shell.html
  --pre-js ${CMAKE_SOURCE_DIR}/tuvcode/tuv_driver-web-pre.js
  --preload-file ${CMAKE_SOURCE_DIR}/data@/Resources
  # the HTML minifier of this Emscripten crashes at -O1 and above
  -sMINIFY_HTML=0
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS]
  -sEXPORTED_FUNCTIONS=[_main])
set_property(TARGET glorps APPEND PROPERTY LINK_DEPENDS
  ${WEB_DIR}/shell.html ${CMAKE_SOURCE_DIR}/tuvcode/tuv_driver-web-pre.js)
file(GLOB_RECURSE GLORPS_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set_property(TARGET glorps APPEND PROPERTY LINK_DEPENDS ${GLORPS_DATA_FILES})
# The optimiser's JS passes load Debian's acorn module.
set_property(TARGET glorps PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
