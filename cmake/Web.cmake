# The web build (Emscripten toolchain, `emcmake cmake`): the same targets
# as on the desktop, with the browser's libraries in place of the system
# ones. Emscripten's own SDL 1.2, OpenAL and fixed-function GL emulation
# are JavaScript libraries chosen at link time; stb's implementation is
# compiled into the driver (no prebuilt wasm library), and there is no
# SQLite, libsndfile, X11 or GLU.
# GL_UNSAFE_OPTS stays off: its skipping of "redundant" client state lets a
# colour set between draws go missing.
set(TUVCODE_WEB_LINK_OPTIONS
  -sUSE_SDL=1 -sLEGACY_GL_EMULATION=1 -sGL_UNSAFE_OPTS=0
  -lopenal -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=0)

add_library(PkgConfig::SDL INTERFACE IMPORTED)
target_link_options(PkgConfig::SDL INTERFACE ${TUVCODE_WEB_LINK_OPTIONS})
add_library(OpenGL::GL INTERFACE IMPORTED)
add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
add_library(PkgConfig::STB INTERFACE IMPORTED)
# stb ships as headers only here; -isystem keeps its own warnings out of ours.
target_compile_options(PkgConfig::STB INTERFACE -isystem /usr/include/stb)
add_library(OpenGL::GLU INTERFACE IMPORTED)
set(TUVCODE_PLATFORM_LIBS "")


# What a program needs to run the game's layers in a page, as the game does:
# the driver's start-up script, data/ preloaded as /Resources, the runtime
# methods the driver calls. The game's site and the play benchmark use it.
function(glorps_web_program target)
  target_link_options(${target} PRIVATE
    --pre-js ${CMAKE_SOURCE_DIR}/tuvcode/tuv_driver-web-pre.js
    --preload-file ${CMAKE_SOURCE_DIR}/data@/Resources
    -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS]
    -sEXPORTED_FUNCTIONS=[_main])
  file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/tuvcode/tuv_driver-web-pre.js ${data_files})
  # The optimiser's JS passes load Debian's acorn module.
  set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
endfunction()
