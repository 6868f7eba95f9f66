# The web build (Emscripten toolchain, `emcmake cmake`): the same targets
# as on the desktop, with the browser's libraries in place of the system
# ones. Emscripten's own SDL 1.2, OpenAL and fixed-function GL emulation
# are JavaScript libraries chosen at link time, carried by tuv_driver's
# link options (tuvcode/CMakeLists.txt); stb's implementation is compiled
# into the driver (no prebuilt wasm library), and there is no SQLite,
# libsndfile, X11 or GLU.
set(TUVCODE_PLATFORM_LIBS "")
# Where the installed framework keeps the driver's page script and the page
# shell of tuvcode_add_game.
set(TUVCODE_WEB_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tuvcode)
