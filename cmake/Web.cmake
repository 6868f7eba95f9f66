# The web build (Emscripten toolchain, `emcmake cmake`): the same targets
# as on the desktop, with the browser's libraries in place of the system
# ones. Emscripten's own SDL 1.2, OpenAL and fixed-function GL emulation
# are JavaScript libraries chosen at link time; stb's implementation is
# compiled into the driver (no prebuilt wasm library), and there is no
# SQLite, libsndfile, X11 or GLU.
set(GLORPS_WEB_LINK_OPTIONS
  -sUSE_SDL=1 -sLEGACY_GL_EMULATION=1 -sGL_UNSAFE_OPTS=0
  -lopenal -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=0)

add_library(PkgConfig::SDL INTERFACE IMPORTED)
target_link_options(PkgConfig::SDL INTERFACE ${GLORPS_WEB_LINK_OPTIONS})
add_library(OpenGL::GL INTERFACE IMPORTED)
add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
add_library(PkgConfig::STB INTERFACE IMPORTED)
# stb ships as headers only here; -isystem keeps its own warnings out of ours.
target_compile_options(PkgConfig::STB INTERFACE -isystem /usr/include/stb)
add_library(OpenGL::GLU INTERFACE IMPORTED)
set(GLORPS_PLATFORM_LIBS "")

